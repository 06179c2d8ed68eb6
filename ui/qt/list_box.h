// SPDX-License-Identifier: MIT
// list_box.h: the Qt list of window titles: draws a TListBox and reports the user's actions to it.
#pragma once

#include "ui/components/components.h"

#include <QListWidget>

class ListBox : public QListWidget, public TListBox::Peer {
    Q_OBJECT

public:
    ListBox(TListBox& component, QWidget* parent);

    void clear() override;
    void add(std::string_view shown) override;
    void select(int row) override;

    TListBox& component() const { return component_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    template <class Base> void asUser(Base&& base);
    int selectedRow() const;

    TListBox& component_;
    int itemHeight_;
};
