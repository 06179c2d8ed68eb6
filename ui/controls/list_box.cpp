// list_box.cpp: user selections by mouse, arrow keys and typed prefixes; program changes stay
// silent.
#include "list_box.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace {
constexpr int kItemHeight = 12;
constexpr int kBytesRole = Qt::UserRole;

std::int64_t monotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}
} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent), clock_(monotonicMs) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Every row has the same height, which keeps filling and scrolling linear.
    setUniformItemSizes(true);
}

QString ListBox::displayText(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString shown;
    shown.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c < 0x20)
            c = 0x2400 + c; // the control pictures block
        else if (c == 0x7F)
            c = 0x2421;
        else if ((c >= 0x80 && c < 0xA0) || isDirectionControl(c))
            c = 0xFFFD;
        shown.append(QString::fromUcs4(&c, 1));
    }
    return shown;
}

void ListBox::clearEntries() {
    prefix_.clear();
    clear();
}

void ListBox::addEntry(const std::string& bytes) {
    auto* item = new QListWidgetItem(displayText(bytes));
    item->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    item->setSizeHint(QSize(0, kItemHeight));
    addItem(item);
}

std::string ListBox::entry(int index) const {
    const QListWidgetItem* it = item(index);
    if (!it) return {};
    const QByteArray bytes = it->data(kBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

int ListBox::itemIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::setItemIndex(int index) {
    const QSignalBlocker quiet(this);
    if (index < 0 || index >= count())
        clearSelection();
    else
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

template <class Base> void ListBox::asUser(Base&& base) {
    const int before = itemIndex();
    base();
    if (itemIndex() != before) emit userSelected();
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

void ListBox::keyPressEvent(QKeyEvent* event) {
    if (typePrefix(event)) return;
    // With nothing selected, the first move selects: the entry under the focus frame for
    // the arrows and pages, the first or last entry for Home and End. Otherwise a list of
    // one entry could never be picked from the keyboard.
    if (itemIndex() == -1 && count() > 0) {
        int row = -1;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            row = std::max(0, currentRow());
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = count() - 1;
            break;
        default:
            break;
        }
        if (row >= 0) {
            asUser([&] { setCurrentRow(row, QItemSelectionModel::ClearAndSelect); });
            return;
        }
    }
    asUser([&] { QListWidget::keyPressEvent(event); });
}

void ListBox::keyboardSearch(const QString&) {
    // Typed prefixes are handled in typePrefix(), with their own rules.
}

bool ListBox::typePrefix(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString text = event->text();
    if (!backspace && (text.isEmpty() || !text.at(0).isPrint())) return false;

    const std::int64_t now = clock_();
    if (!typedBefore_ || now - lastKey_ >= kTypingPause) prefix_.clear();
    typedBefore_ = true;
    lastKey_ = now;

    if (backspace) {
        if (prefix_.isEmpty()) return true;
        prefix_.chop(1);
    } else {
        prefix_ += text;
    }
    selectByPrefix();
    return true;
}

void ListBox::selectByPrefix() {
    if (count() == 0) return;
    int found = prefix_.isEmpty() ? 0 : -1;
    for (int i = 0; found < 0 && i < count(); ++i)
        if (item(i)->text().startsWith(prefix_, Qt::CaseInsensitive)) found = i;
    if (found < 0) return;
    setItemIndex(found);
    scrollToItem(item(found));
    // Fires even when the entry was already selected.
    emit userSelected();
}
