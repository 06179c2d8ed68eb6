// list_box.h: a single-selection list of window titles that reports the user's selections.
#pragma once

#include <QListWidget>

#include <cstdint>
#include <functional>
#include <string>

class ListBox : public QListWidget {
    Q_OBJECT

public:
    // Milliseconds on a monotonic clock; tests replace it to control typing pauses.
    using Clock = std::function<std::int64_t()>;

    explicit ListBox(QWidget* parent = nullptr);

    // Removes every entry; the selection goes with them and nothing fires.
    void clearEntries();
    // Appends an entry holding exactly these bytes; duplicates stay.
    void addEntry(const std::string& bytes);
    // The bytes of the entry at index, as added.
    std::string entry(int index) const;
    // The selected entry, -1 for none.
    int itemIndex() const;
    // Selects an entry (-1: none) without firing userSelected().
    void setItemIndex(int index);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    // A pause this long starts a new typed prefix.
    static constexpr std::int64_t kTypingPause = 500;

    // What the list shows for a title's bytes: invalid UTF-8 replaced, control and
    // direction-changing characters made visible, so no title can disguise another.
    static QString displayText(const std::string& bytes);

signals:
    // The user changed the selection, or typed a prefix that selected an entry.
    void userSelected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    template <class Base> void asUser(Base&& base);
    bool typePrefix(QKeyEvent* event);
    void selectByPrefix();

    Clock clock_;
    QString prefix_;
    std::int64_t lastKey_ = 0;
    bool typedBefore_ = false;
};
