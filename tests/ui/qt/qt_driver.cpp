// SPDX-License-Identifier: MIT
// qt_driver.cpp: the behaviour tests' driver over the Qt widget set on Qt's offscreen platform:
// Qt Test's mouse and key events in, Qt's widgets read back; and the checks only Qt has.
#include "tests/ui/fixture.h"
#include "ui/components/application.h"
#include "ui/qt/labeled_edit.h"
#include "ui/qt/list_box.h"
#include "ui/qt/qt_widget_set.h"
#include "ui/qt/radio_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ui_test {
namespace {

// Decodes the view as UTF-8 with its explicit length, so a view that is not null-terminated is
// read only up to its size, and the Japanese texts the tests type arrive as characters rather than
// as Latin-1 bytes.
QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Each driver key has its own case; a value outside them falls past the switch and throws, so an
// unmapped key fails the test instead of sending a wrong event.
Qt::Key qtKey(Key key) {
    switch (key) {
    case Key::Tab:
        return Qt::Key_Tab;
    case Key::Return:
        return Qt::Key_Return;
    case Key::Enter:
        return Qt::Key_Enter;
    case Key::Escape:
        return Qt::Key_Escape;
    case Key::Space:
        return Qt::Key_Space;
    case Key::Backspace:
        return Qt::Key_Backspace;
    case Key::Up:
        return Qt::Key_Up;
    case Key::Down:
        return Qt::Key_Down;
    case Key::PageUp:
        return Qt::Key_PageUp;
    case Key::PageDown:
        return Qt::Key_PageDown;
    case Key::Home:
        return Qt::Key_Home;
    case Key::End:
        return Qt::Key_End;
    }
    throw std::logic_error("unknown key");
}

// One key per character, carrying the character as its text, as a keyboard would send it;
// QTest::keyClicks passes only Latin-1.
void sendText(QWidget* target, std::string_view text) {
    const QString s = qstr(text);
    // Walks the text in UTF-16 units; a character outside the BMP is a high surrogate followed by
    // a low one, and the two are joined so that one key event carries the whole character.
    for (qsizetype i = 0; i < s.size(); ++i) {
        QString character(s[i]);
        // A high surrogate at the very end has no partner and is sent on its own.
        if (s[i].isHighSurrogate() && i + 1 < s.size()) character += s[++i];
        // value(0) gives 0 rather than failing if the conversion yields an empty list.
        const char32_t c = character.toUcs4().value(0);
        // Qt's key codes for Latin-1 and other BMP characters are their upper-case form.
        const auto key =
            c < 0x10000 ? Qt::Key(QChar(char16_t(c)).toUpper().unicode()) : Qt::Key_unknown;
        // Example: 'a' goes as key 0x41 with text "a", 'ウ' has no upper case and keeps its own
        // code, and a character past the BMP goes as Key_unknown with only its text.
        QTest::sendKeyEvent(QTest::Click, target, key, character, Qt::NoModifier);
    }
}

// Every control of the form is reached through QtWidgetSet's mapping from form controls to
// widgets; the owned form lives from start() until stop() or the next start().
class QtDriver final : public Driver {
public:
    // Replaces any earlier form, shows the new one and waits until its window is active, so the
    // focus and the events that follow reach it; a missing window, or one that never activates,
    // throws.
    THauptform& start() override {
        form_ = std::make_unique<THauptform>();
        form_->Show();
        QWidget* w = QtWidgetSet::window(*form_);
        if (!w || !QTest::qWaitForWindowActive(w))
            throw std::runtime_error("the form's window did not become active");
        return *form_;
    }
    void stop() override { form_.reset(); }

    // Clicks the middle of the row's rectangle on the viewport, the widget that takes a list
    // view's mouse events; a row the list lacks throws out_of_range.
    void clickEntry(int row) override {
        auto* list = listWidget();
        QListWidgetItem* item = list->item(row);
        if (!item) throw std::out_of_range("no such row");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }
    void click(const TButton& button) override {
        QTest::mouseClick(widget(button), Qt::LeftButton);
    }
    void click(const TCheckBox& box) override { QTest::mouseClick(widget(box), Qt::LeftButton); }
    void pick(const TRadioGroup& group, int item) override {
        QTest::mouseClick(radioGroup(group)->buttons().at(item), Qt::LeftButton);
    }
    // Clears first so the typed characters replace the old text, then sends them as key events so
    // the edit's handlers see typing rather than a set text.
    void type(const TLabeledEdit& edit, std::string_view text) override {
        auto* line = qobject_cast<QLineEdit*>(widget(edit));
        line->clear();
        sendText(line, text);
    }
    // Goes to whichever widget has the focus; Enter carries the keypad modifier, as a keypad's
    // Enter arrives, which keeps it apart from Return.
    void press(Key key, int modifiers) override {
        Qt::KeyboardModifiers mods;
        if (modifiers & Shift) mods |= Qt::ShiftModifier;
        if (modifiers & Control) mods |= Qt::ControlModifier;
        if (key == Key::Enter) mods |= Qt::KeypadModifier;
        QTest::keyClick(focused(), qtKey(key), mods);
    }
    void typeKeys(std::string_view text) override { sendText(focused(), text); }
    // The focus counts as taken when it lands on the widget or on its focus proxy, since a
    // compound control may pass the focus on; anything else throws.
    void focus(const TControl& control) override {
        widget(control)->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() != widget(control)->focusProxy() &&
            QApplication::focusWidget() != widget(control))
            throw std::runtime_error("the control did not take the focus");
    }
    // A radio button inside a RadioGroup is named by group and index, such as "spezifiziert[2]"
    // for the third, the form find() reads back; other widgets go by object name, and no focus
    // gives an empty name.
    std::string focusedName() const override {
        QWidget* w = QApplication::focusWidget();
        if (!w) return {};
        if (auto* group = qobject_cast<RadioGroup*>(w->parentWidget())) {
            const int item = static_cast<int>(group->buttons().indexOf(w));
            return group->objectName().toStdString() + "[" + std::to_string(item) + "]";
        }
        return w->objectName().toStdString();
    }
    // The action runs with a zero-delay single-shot timer armed; a modal box the action opens runs
    // its own event loop, which fires the timer, and the callback records the box and presses
    // Return so the action can return. The callback looks only once: if the active modal widget is
    // then no QMessageBox, shown stays false. Critical maps to Stop, no icon to None, any other
    // icon to Other.
    ShownBox catchBox(const std::function<void()>& action) override {
        ShownBox seen;
        QTimer timer; // local, so it cannot fire into a later test
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen.shown = true;
            seen.title = box->windowTitle().toStdString();
            seen.text = box->text().toStdString();
            seen.icon = box->icon() == QMessageBox::NoIcon     ? Icon::None
                        : box->icon() == QMessageBox::Critical ? Icon::Stop
                                                               : Icon::Other;
            seen.plainText = box->textFormat() == Qt::PlainText;
            seen.buttons = static_cast<int>(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer.start(0);
        action();
        timer.stop();
        return seen;
    }

    int rowCount() const override { return listWidget()->count(); }
    std::string rowText(int row) const override {
        QListWidgetItem* item = listWidget()->item(row);
        return item ? item->text().toStdString() : std::string();
    }
    int selectedRow() const override {
        const QModelIndexList selected = listWidget()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.first().row();
    }
    int checkedItem(const TRadioGroup& group) const override {
        const auto& buttons = radioGroup(group)->buttons();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) return i;
        return -1;
    }
    // A name that finds no widget gives exists false with the other fields at their defaults. The
    // text is chosen by the widget's kind; rightAligned compares only the horizontal bits, so
    // AlignRight | AlignVCenter counts as right-aligned.
    NativeControl control(std::string_view name) const override {
        NativeControl out;
        QWidget* w = find(name);
        if (!w) return out;
        out.exists = true;
        out.parent = w->parentWidget() ? w->parentWidget()->objectName().toStdString() : "";
        const QRect g = w->geometry();
        out.geometry = {g.x(), g.y(), g.width(), g.height()};
        if (auto* l = qobject_cast<QLabel*>(w)) {
            out.text = l->text().toStdString();
            out.rightAligned = (l->alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            out.text = box->title().toStdString();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            out.text = b->text().toStdString();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            out.text = e->text().toStdString();
        }
        out.accessibleName = w->accessibleName().toStdString();
        out.visible = w->isVisible();
        return out;
    }
    // Reads the form's top-level widget, so start() must have run. fixedSize needs the minimum,
    // the maximum and the current size to be equal; the close box needs both the close-button and
    // the system-menu hints.
    NativeWindow window() const override {
        NativeWindow out;
        QWidget* w = QtWidgetSet::window(*form_);
        out.visible = w->isVisible();
        out.caption = w->windowTitle().toStdString();
        out.clientWidth = w->width();
        out.clientHeight = w->height();
        out.left = w->x();
        out.top = w->y();
        out.fixedSize = w->minimumSize() == w->size() && w->maximumSize() == w->size();
        const Qt::WindowFlags flags = w->windowFlags();
        out.minimiseBox = flags & Qt::WindowMinimizeButtonHint;
        out.closeBox = (flags & Qt::WindowCloseButtonHint) && (flags & Qt::WindowSystemMenuHint);
        out.maximiseBox = flags & Qt::WindowMaximizeButtonHint;
        out.fontFamily = w->font().family().toStdString();
        out.fontPixelHeight = QFontInfo(w->font()).pixelSize();
        return out;
    }

private:
    // Throws with the control's name when there is no form or no widget for the control, so a test
    // fails naming the control rather than on a null pointer.
    QWidget* widget(const TControl& control) const {
        QWidget* w = form_ ? QtWidgetSet::widget(*form_, control) : nullptr;
        if (!w) throw std::logic_error("no widget for " + control.Name());
        return w;
    }
    QListWidget* listWidget() const {
        return qobject_cast<QListWidget*>(widget(form_->Fensterliste));
    }
    RadioGroup* radioGroup(const TRadioGroup& group) const {
        return qobject_cast<RadioGroup*>(widget(group));
    }
    QWidget* focused() const {
        QWidget* w = QApplication::focusWidget();
        if (!w) throw std::runtime_error("no control has the focus");
        return w;
    }
    // A widget by the names the driver's interface gives.
    QWidget* find(std::string_view name) const {
        QWidget* root = QtWidgetSet::window(*form_);
        if (!root) return nullptr;
        // A name with '[' is a radio button: "spezifiziert[2]" looks up the group "spezifiziert",
        // and stoi reads 2, stopping at ']'; an index outside the group gives null.
        if (const auto open = name.find('['); open != name.npos) {
            auto* group = root->findChild<RadioGroup*>(qstr(name.substr(0, open)));
            const int item = std::stoi(std::string(name.substr(open + 1)));
            return group && item >= 0 && item < group->buttons().size() ? group->buttons()[item]
                                                                        : nullptr;
        }
        // 8 is the length of ".caption", so "Breite.caption" looks up the LabeledEdit "Breite" and
        // returns its label.
        if (name.ends_with(".caption")) {
            auto* edit = root->findChild<LabeledEdit*>(qstr(name.substr(0, name.size() - 8)));
            return edit ? edit->label() : nullptr;
        }
        return root->findChild<QWidget*>(qstr(name));
    }

    std::unique_ptr<THauptform> form_;
};

// What only Qt's widgets have: the default-button machinery, and label text formats that
// would read a title or a typed text as markup.
TEST_F(FormTest, QtButtonsAreNoDefaultButtonsAndLabelsArePlainText) {
    THauptform& f = start();
    QWidget* w = QtWidgetSet::window(f);
    // None of the three push buttons may be a default or auto-default button, or Qt's
    // default-button machinery could press one on Return.
    for (const TButton* b : {&f.anpassen, &f.annullieren, &f.auffrischen}) {
        auto* button = qobject_cast<QPushButton*>(QtWidgetSet::widget(f, *b));
        ASSERT_NE(button, nullptr) << b->Name();
        EXPECT_FALSE(button->isDefault()) << b->Name();
        EXPECT_FALSE(button->autoDefault()) << b->Name();
    }
    const QList<QLabel*> labels = w->findChildren<QLabel*>();
    EXPECT_EQ(labels.size(), 7); // five labels and the two edit captions
    // With AutoText, Qt renders a label's text as rich text when it looks like markup; PlainText
    // keeps a text such as "<b>1</b>" literal.
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

} // namespace

std::unique_ptr<Driver> makeDriver() {
    return std::make_unique<QtDriver>();
}

} // namespace ui_test

int main(int argc, char** argv) {
    // Google Test is initialised first, so it takes its own flags out of argc and argv before
    // QApplication sees them.
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no application object and no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Offscreen is chosen only when the environment names no platform, and it must be set before
    // QApplication, which picks its platform when it is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tolvarinsketta");
    QtWidgetSet widgets;
    installWidgetSet(&widgets);
    const int status = RUN_ALL_TESTS();
    // The widget set is removed before the local goes out of scope, so nothing is left pointing at
    // it.
    installWidgetSet(nullptr);
    return status;
}
