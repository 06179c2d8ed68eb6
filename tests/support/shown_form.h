// SPDX-License-Identifier: MIT
// shown_form.h: the main window started in a test as the program starts it, over the backend the
// test has installed, on a real window system.
#pragma once

#include "app/startup.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

namespace testsupport {

// The application prepared, Qt's widget set installed, and the form made and shown with the
// program's class, which keeps it out of its own list. A modal box that comes up is closed
// and its text kept: a test that expects none says so, one that expects one reads it.
class ShownForm {
public:
    ShownForm() {
        QObject::connect(&boxCloser_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->done(0);
            }
        });
    }
    ~ShownForm() { close(); }
    ShownForm(const ShownForm&) = delete;
    ShownForm& operator=(const ShownForm&) = delete;

    // Call once the backend is installed; true once the window is exposed.
    bool open() {
        prepareApplication();
        installWidgetSet(&widgets_);
        form_ = std::make_unique<THauptform>();
        window_ = QtWidgetSet::window(*form_);
        setWindowClass(*window_);
        form_->Show();
        boxCloser_.start(20);
        return QTest::qWaitForWindowExposed(window_);
    }
    // Takes the form down and the widget set out; the backend stays the caller's.
    void close() {
        boxCloser_.stop();
        if (!form_) return;
        form_.reset();
        window_ = nullptr;
        installWidgetSet(nullptr);
    }

    THauptform& form() { return *form_; }
    QWidget* window() const { return window_; }

    QStringList boxes; // texts of the message boxes closed

private:
    QtWidgetSet widgets_;
    std::unique_ptr<THauptform> form_;
    QWidget* window_ = nullptr;
    QTimer boxCloser_;
};

} // namespace testsupport
