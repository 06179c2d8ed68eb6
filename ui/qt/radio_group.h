// SPDX-License-Identifier: MIT
// radio_group.h: the Qt radio group: a group box of radio buttons that draws a TRadioGroup.
#pragma once

#include "ui/components/components.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

class RadioGroup : public QGroupBox, public TRadioGroup::Peer {
    Q_OBJECT

public:
    RadioGroup(TRadioGroup& component, const QStringList& items, QWidget* parent);

    QStringList items() const { return items_; }
    void select(int index) override;
    const QList<QRadioButton*>& buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int checkedItem() const;
    void layOut();
    void updateTabStop();

    TRadioGroup& component_;
    QStringList items_;
    QList<QRadioButton*> buttons_;
    bool selecting_ = false;
};
