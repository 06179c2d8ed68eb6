// radio_group.cpp: buttons spread down one column; only program changes stay silent.
#include "radio_group.h"

#include <QEvent>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent) {
    // The buttons take the focus; the frame itself is no tab stop.
    setFocusPolicy(Qt::NoFocus);
}

void RadioGroup::setItems(const QStringList& items) {
    qDeleteAll(buttons_);
    buttons_.clear();
    items_ = items;
    for (const QString& text : items_) {
        auto* button = new QRadioButton(text, this);
        buttons_.append(button);
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !settingIndex_) emit picked();
            updateTabStop();
        });
    }
    layOut();
    updateTabStop();
}

int RadioGroup::itemIndex() const {
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return i;
    return -1;
}

void RadioGroup::setItemIndex(int index) {
    settingIndex_ = true;
    if (index >= 0 && index < buttons_.size()) {
        buttons_[index]->setChecked(true);
    } else if (const int current = itemIndex(); current >= 0) {
        // Auto-exclusive buttons refuse to be unchecked while they are the checked one.
        QRadioButton* button = buttons_[current];
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    settingIndex_ = false;
    updateTabStop();
}

void RadioGroup::updateTabStop() {
    // One tab stop for the group, on the selected item (the first when none is):
    // arrows move between the items, as in any radio group.
    const int stop = std::max(0, itemIndex());
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    if (!buttons_.isEmpty()) setFocusProxy(buttons_[stop]);
}

void RadioGroup::layOut() {
    if (buttons_.isEmpty()) return;
    // Items share the area under the caption evenly, each centred in its band.
    const int top = fontMetrics().height() + 2;
    const int bottom = height() - 4;
    const int band = std::max(1, (bottom - top) / static_cast<int>(buttons_.size()));
    for (int i = 0; i < buttons_.size(); ++i) {
        QRadioButton* button = buttons_[i];
        const int h = std::min(band, button->sizeHint().height());
        button->setGeometry(8, top + i * band + (band - h) / 2, width() - 16, h);
    }
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    layOut();
}

void RadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) layOut();
}
