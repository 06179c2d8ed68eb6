// radio_group.h: a group box of radio buttons with one selected index and a user-pick event.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    // The selected item, -1 for none.
    int itemIndex() const;
    // Selects an item (-1: none) without firing picked().
    void setItemIndex(int index);
    const QList<QRadioButton*>& buttons() const { return buttons_; }

signals:
    // The user picked an item that was not selected; itemIndex() already tells which.
    void picked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();
    void updateTabStop();

    QStringList items_;
    QList<QRadioButton*> buttons_;
    bool settingIndex_ = false;
};
