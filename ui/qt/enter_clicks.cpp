// SPDX-License-Identifier: MIT
// enter_clicks.cpp: an event filter that turns Enter on a focused button into a click.
#include "enter_clicks.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            key->modifiers() & ~Qt::KeypadModifier)
            return false;
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
};

} // namespace

void clickOnEnter(QPushButton* button) {
    button->installEventFilter(new EnterClicks(button));
}
