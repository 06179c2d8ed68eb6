// SPDX-License-Identifier: MIT
// qt_widget_set.cpp: Qt widgets made from the layout, peers that connect them to the components,
// and both message boxes, shown application-modal and as plain text.
#include "qt_widget_set.h"

#include "ui/components/components.h"
#include "ui/qt/enter_clicks.h"
#include "ui/qt/labeled_edit.h"
#include "ui/qt/list_box.h"
#include "ui/qt/radio_group.h"
#include "ui/qt/value_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// string_view need not be null-terminated, so the length is passed explicitly; the bytes are read
// as UTF-8.
QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Holds the label without owning it; the window's Qt widget tree owns it.
class LabelPeer final : public TLabel::Peer {
public:
    explicit LabelPeer(QLabel* label) : label_(label) {}
    void setText(std::string_view text) override { label_->setText(qstr(text)); }

private:
    QLabel* label_;
};

class CheckBoxPeer final : public TCheckBox::Peer {
public:
    explicit CheckBoxPeer(QCheckBox* box) : box_(box) {}
    bool checked() const override { return box_->isChecked(); }
    void setChecked(bool on) override { box_->setChecked(on); }

private:
    QCheckBox* box_;
};

class EditPeer final : public TLabeledEdit::Peer {
public:
    explicit EditPeer(QLineEdit* edit) : edit_(edit) {}
    // toStdString returns UTF-8, matching the encoding qstr reads back.
    std::string text() const override { return edit_->text().toStdString(); }
    void setText(std::string_view text) override { edit_->setText(qstr(text)); }
    void setFocus() override { edit_->setFocus(); }

private:
    QLineEdit* edit_;
};

// The form's top-level window; owns its widgets, and the peers that outlive none of them.
class FormWindow final : public QWidget, public TForm::Peer {
public:
    void show() override { QWidget::show(); }
    // Each peer sits behind a unique_ptr, so the raw pointer handed to attach() stays valid when
    // the vector reallocates.
    std::vector<std::unique_ptr<TLabel::Peer>> labels;
    std::vector<std::unique_ptr<TCheckBox::Peer>> checkBoxes;
    std::vector<std::unique_ptr<TLabeledEdit::Peer>> edits;
};

// The caller guarantees that the component's type matches c.kind, because each case downcasts with
// static_cast. The widget is returned so load() can name and place it.
QWidget* build(FormWindow& window, TControl& component, const layout::Control& c, QWidget* parent) {
    switch (c.kind) {
    case layout::Kind::Label: {
        auto* label = new QLabel(parent);
        // A dynamic property, set only on labels whose layout entry shows a value.
        if (c.showsValue) label->setProperty("accessibleValue", true);
        // Plain text, so a window title that looks like markup is shown literally.
        label->setTextFormat(Qt::PlainText);
        if (c.alignment == layout::Align::Right)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        window.labels.push_back(std::make_unique<LabelPeer>(label));
        static_cast<TLabel&>(component).attach(window.labels.back().get());
        return label;
    }
    case layout::Kind::GroupBox: {
        // A group box gets no peer; it only serves as a parent for controls listed after it.
        auto* box = new QGroupBox(parent);
        box->setTitle(qstr(c.text));
        return box;
    }
    case layout::Kind::LabeledEdit: {
        auto* edit = new LabeledEdit(parent);
        edit->setLabelText(qstr(c.text));
        edit->setLabelSpacing(c.labelSpacing);
        window.edits.push_back(std::make_unique<EditPeer>(edit));
        static_cast<TLabeledEdit&>(component).attach(window.edits.back().get());
        return edit;
    }
    case layout::Kind::Button: {
        auto* button = new QPushButton(qstr(c.text), parent);
        // Enter then clicks this button only while it has the focus.
        clickOnEnter(button);
        auto& target = static_cast<TButton&>(component);
        // The button is the connection's context, so the connection ends with it; target is
        // captured by reference and must outlive the button.
        QObject::connect(button, &QPushButton::clicked, button, [&target] { target.Click(); });
        return button;
    }
    case layout::Kind::RadioGroup: {
        QStringList items;
        for (std::string_view item : c.items)
            items << qstr(item);
        auto& target = static_cast<TRadioGroup&>(component);
        // The radio group is its own peer, so it is attached directly and owned by its Qt parent,
        // not by the window's vectors.
        auto* group = new RadioGroup(target, items, parent);
        group->setTitle(qstr(c.text));
        target.attach(group);
        return group;
    }
    case layout::Kind::ListBox: {
        auto& target = static_cast<TListBox&>(component);
        auto* list = new ListBox(target, parent);
        target.attach(list);
        return list;
    }
    case layout::Kind::CheckBox: {
        auto* box = new QCheckBox(qstr(c.text), parent);
        window.checkBoxes.push_back(std::make_unique<CheckBoxPeer>(box));
        static_cast<TCheckBox&>(component).attach(window.checkBoxes.back().get());
        return box;
    }
    }
    // Reached only when c.kind has a value that no case above handles.
    throw std::logic_error("unknown control kind");
}

void showBox(QMessageBox::Icon icon, std::string_view text) {
    // No parent: a parentless dialog is centred on the screen and blocks every
    // window of the application while it is open.
    QMessageBox box(icon, QApplication::applicationName(), qstr(text), QMessageBox::Ok);
    // Plain text, so the message text is shown literally and never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Escape and Enter both answer Ok, the only button.
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Blocks until the box is closed.
    box.exec();
}

} // namespace

QtWidgetSet::QtWidgetSet() {
    installValueLabelAccessibility();
}

void QtWidgetSet::load(TForm& form) {
    const layout::Form& f = form.layout();
    auto window = std::make_unique<FormWindow>();
    window->setObjectName(qstr(f.className));
    window->resize(f.clientWidth, f.clientHeight);
    window->setWindowTitle(qstr(f.caption));
    QFont font;
    font.setFamilies({qstr(f.fontFamily)});
    // Qt scales points with the screen's dpi; at 96 dpi this is the pixel height asked for.
    font.setPointSize(f.fontPixelHeight * 72 / 96);
    window->setFont(font);

    for (const layout::Control& c : f.controls) {
        // Only the window's direct children are searched, and names are set just after building.
        // So a parent must be a top-level control listed earlier in the layout.
        QWidget* parent =
            c.parent.empty()
                ? window.get()
                : window->findChild<QWidget*>(qstr(c.parent), Qt::FindDirectChildrenOnly);
        if (!parent) throw std::logic_error("layout names a parent before it is made");
        QWidget* w = build(*window, *form.FindComponent(c.name), c, parent);
        w->setObjectName(qstr(c.name));
        // A LabeledEdit already took its caption as its accessible name, and this line replaces
        // that with the layout's own name.
        w->setAccessibleName(qstr(c.accessibleName));
        w->setGeometry(c.left, c.top, c.width, c.height);
    }
    // This search is recursive, so controls inside group boxes are chained too; consecutive pairs
    // build the whole tab order.
    const std::vector<const layout::Control*> chain = layout::tabChain(f);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(window->findChild<QWidget*>(qstr(chain[i]->name)),
                             window->findChild<QWidget*>(qstr(chain[i + 1]->name)));

    // Only a title, system menu, minimise and close are requested, so no maximise button appears;
    // the fixed size below stops any resizing.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());
    window->move(f.left, f.top);
    // The form takes ownership of the window; from then on window() finds it through the form's
    // peer.
    form.attach(std::move(window));
}

QWidget* QtWidgetSet::window(const TForm& form) {
    // dynamic_cast yields null whenever the peer is not a FormWindow.
    return dynamic_cast<FormWindow*>(form.peer());
}

QWidget* QtWidgetSet::widget(const TForm& form, const TControl& control) {
    QWidget* w = window(form);
    // Found by the object name load() gave it. For a labeled edit this is the edit, because its
    // caption label is an unnamed sibling.
    return w ? w->findChild<QWidget*>(QString::fromStdString(control.Name())) : nullptr;
}

void QtWidgetSet::showMessage(std::string_view text) {
    // No icon for ordinary messages; the error display below uses the Critical icon.
    showBox(QMessageBox::NoIcon, text);
}

void QtWidgetSet::showErrorDisplay(std::string_view text) {
    showBox(QMessageBox::Critical, text);
}
