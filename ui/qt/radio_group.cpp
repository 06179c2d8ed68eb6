// SPDX-License-Identifier: MIT
// radio_group.cpp: buttons spread down one column; the user's picks go to the component.
#include "radio_group.h"

#include <QEvent>
#include <QRadioButton>

RadioGroup::RadioGroup(TRadioGroup& component, const QStringList& items, QWidget* parent)
    : QGroupBox(parent), component_(component), items_(items) {
    // The buttons take the focus; the frame itself is no tab stop.
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < items_.size(); ++i) {
        auto* button = new QRadioButton(items_[i], this);
        buttons_.append(button);
        connect(button, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !selecting_) component_.picked(i);
            updateTabStop();
        });
    }
    layOut();
    updateTabStop();
}

int RadioGroup::checkedItem() const {
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return i;
    return -1;
}

void RadioGroup::select(int index) {
    selecting_ = true;
    if (index >= 0 && index < buttons_.size()) {
        buttons_[index]->setChecked(true);
    } else if (const int current = checkedItem(); current >= 0) {
        // Auto-exclusive buttons refuse to be unchecked while they are the checked one.
        QRadioButton* button = buttons_[current];
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    selecting_ = false;
    updateTabStop();
}

void RadioGroup::updateTabStop() {
    // One tab stop for the group, on the selected item (the first when none is):
    // arrows move between the items, as in any radio group.
    const int stop = std::max(0, checkedItem());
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
