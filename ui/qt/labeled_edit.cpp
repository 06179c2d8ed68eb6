// SPDX-License-Identifier: MIT
// labeled_edit.cpp: keeps the caption label beside its edit, centred on the edit's height.
#include "labeled_edit.h"

#include <QEvent>
#include <QLabel>

namespace {
// The caption's box: one character of the form's 12-pixel font.
constexpr int kLabelSide = 12;
} // namespace

LabeledEdit::LabeledEdit(QWidget* parent) : QLineEdit(parent), label_(new QLabel(parent)) {
    label_->setTextFormat(Qt::PlainText);
    label_->setBuddy(this);
    label_->resize(kLabelSide, kLabelSide);
}

LabeledEdit::~LabeledEdit() {
    delete label_;
}

QString LabeledEdit::labelText() const {
    return label_ ? label_->text() : QString();
}

void LabeledEdit::setLabelText(const QString& text) {
    label_->setText(text);
    // A screen reader names the edit by its caption.
    setAccessibleName(text);
    placeLabel();
}

void LabeledEdit::setLabelSpacing(int pixels) {
    spacing_ = pixels;
    placeLabel();
}

void LabeledEdit::placeLabel() {
    if (!label_) return;
    if (label_->parentWidget() != parentWidget()) label_->setParent(parentWidget());
    const int width = std::max(kLabelSide, label_->sizeHint().width());
    label_->setGeometry(x() - spacing_ - width, y() + (height() - kLabelSide) / 2, width,
                        kLabelSide);
    label_->setVisible(isVisibleTo(parentWidget()));
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    placeLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeLabel();
}

void LabeledEdit::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    placeLabel();
}

void LabeledEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::FontChange) placeLabel();
}
