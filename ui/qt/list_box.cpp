// SPDX-License-Identifier: MIT
// list_box.cpp: user selections by mouse and keys go to the component; its program changes stay
// silent here.
#include "list_box.h"

#include <QKeyEvent>

#include <optional>

ListBox::ListBox(TListBox& component, QWidget* parent)
    : QListWidget(parent), component_(component), itemHeight_(12) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Every row has the same height, which keeps filling and scrolling linear.
    setUniformItemSizes(true);
}

void ListBox::clear() {
    // Not routed through asUser, so the component is never told of this change.
    QListWidget::clear();
}

void ListBox::add(std::string_view shown) {
    // The shown text is decoded as UTF-8 with an explicit length, since a string_view need not end
    // in a terminator.
    auto* item =
        new QListWidgetItem(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
    item->setSizeHint(QSize(0, itemHeight_));
    addItem(item);
}

void ListBox::select(int row) {
    // Blocks this widget's own signals until scope exit; with no asUser call, the component hears
    // nothing of a program change.
    const QSignalBlocker quiet(this);
    if (row < 0 || row >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    // Keeps the newly selected row in view.
    scrollToItem(item(row));
}

int ListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// The component is told only when the row after the base handler differs from its own index. A
// click on row 2 while it holds 2 reports nothing; a drag from 2 to 4 reports 3, then 4.
template <class Base> void ListBox::asUser(Base&& base) {
    base();
    if (selectedRow() != component_.itemIndex()) component_.selectedByUser(selectedRow());
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    asUser([&] { QListWidget::mousePressEvent(event); });
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the button held moves the selection too.
    asUser([&] { QListWidget::mouseMoveEvent(event); });
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    asUser([&] { QListWidget::mouseReleaseEvent(event); });
}

namespace {
// Navigation keys become the component's moves; any other key gives nullopt and goes to Qt's own
// handling.
std::optional<TListBox::Move> moveOf(int key) {
    switch (key) {
    case Qt::Key_Up:
        return TListBox::Move::Up;
    case Qt::Key_Down:
        return TListBox::Move::Down;
    case Qt::Key_PageUp:
        return TListBox::Move::PageUp;
    case Qt::Key_PageDown:
        return TListBox::Move::PageDown;
    case Qt::Key_Home:
        return TListBox::Move::Home;
    case Qt::Key_End:
        return TListBox::Move::End;
    default:
        return std::nullopt;
    }
}
} // namespace

void ListBox::keyPressEvent(QKeyEvent* event) {
    // Shift is not counted, so capitals and shifted symbols still extend the typed prefix.
    const bool plain =
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && event->key() == Qt::Key_Backspace) {
        component_.backspace();
        return;
    }
    const QString text = event->text();
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        // toStdString encodes as UTF-8, the same encoding the list's entries are decoded from.
        component_.typed(text.toStdString());
        return;
    }
    if (const auto move = moveOf(event->key())) {
        // The component picks the row for this move; a negative row leaves the key to Qt's
        // navigation below.
        if (const int row = component_.rowToSelect(*move, currentRow()); row >= 0) {
            asUser([&] { setCurrentRow(row, QItemSelectionModel::ClearAndSelect); });
            return;
        }
    }
    // Every other key still passes through asUser, so any selection change it makes reaches the
    // component.
    asUser([&] { QListWidget::keyPressEvent(event); });
}

// Left empty so QAbstractItemView's built-in type-ahead cannot move the selection as well.
void ListBox::keyboardSearch(const QString&) {
    // Typed prefixes go to the component, with its own rules.
}
