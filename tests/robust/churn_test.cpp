// SPDX-License-Identifier: MIT
// churn_test.cpp: the main window on the real X11 backend, refreshing, selecting, resizing and
// undoing through its controls while another client churns windows underneath it.
#include "desktop_form.h"
#include "tests/support/program_run.h"

#include "ui/sizetext.h"

#include <QElapsedTimer>

#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// Formats a size through the program's own sizeToText and wraps it as a QString for the form's
// edit fields.
QString qSize(std::int32_t value) {
    return QString::fromStdString(sizeToText(value));
}

// Falls back only when the variable is unset or empty; a set but non-numeric value gives 0, since
// QByteArray::toInt returns 0 when it cannot parse.
int envNumber(const char* name, int fallback) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : v.toInt();
}

// Every title the churn client ever set, read as the client appends it.
class TitleLog {
public:
    explicit TitleLog(std::string path) : path_(std::move(path)) {}
    // Reopens the log on each call and resumes at offset_, so each call reads only the whole lines
    // the client appended since the last one.
    void catchUp() {
        std::ifstream in(path_);
        in.seekg(offset_);
        std::string line;
        while (std::getline(in, line)) {
            // A last line without its newline sets eof; it is neither counted nor added to
            // offset_, so the next call reads it again from its start.
            if (in.eof()) break; // a line still being written waits for the next call
            // The +1 is the newline that getline consumed, so offset_ stays a byte position in the
            // file.
            offset_ += static_cast<std::streamoff>(line.size() + 1);
            // Lines other than "C" and "T ..." are skipped, but their bytes still move offset_
            // forward.
            if (line == "C")
                ++created_;
            else if (line.rfind("T ", 0) == 0)
                titles_.insert(line.substr(2));
        }
    }
    // Exact byte match, so a title that differs only by a trailing space, such as "Terminal "
    // against "Terminal", is a different title.
    bool carried(const std::string& title) const { return titles_.count(title) != 0; }
    std::size_t created() const { return created_; }
    std::size_t distinct() const { return titles_.size(); }

private:
    std::string path_;
    std::streamoff offset_ = 0;
    // A set, so a title the client used many times counts once in distinct().
    std::unordered_set<std::string> titles_;
    std::size_t created_ = 0;
};

// Running count, total and maximum of one kind of operation's durations, in milliseconds, for the
// summary.
struct Timing {
    const char* name;
    long count = 0;
    qint64 totalMs = 0;
    qint64 maxMs = 0;
    void add(qint64 ms) {
        ++count;
        totalMs += ms;
        maxMs = std::max(maxMs, ms);
    }
};

} // namespace

class ChurnTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // mkdtemp replaces the XXXXXX in place, which is why dir_ is a QByteArray with a writable
        // buffer.
        dir_ = QByteArray(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/churn.XXXXXX";
        QVERIFY(mkdtemp(dir_.data()));
        logPath_ = dir_.toStdString() + "/titles";
        const std::string windows = std::to_string(envNumber("ROBUST_CHURN_WINDOWS", 24));
        // The same variable seeds this test's generator, so setting it makes both sides of a run
        // repeat their choices.
        const std::string seed = std::to_string(envNumber("ROBUST_SEED", 20240611));
        // Arguments are LOG, SEED, MAX_WINDOWS and a 2000 microsecond pause between the client's
        // steps; the result is the process id that cleanup signals.
        churn_ = testsupport::startProgram(CHURNCLIENT_PATH, {logPath_, seed, windows, "2000"});
        QVERIFY(churn_ > 0);
        QVERIFY(desktop_.open());
    }

    // The form is closed before the client is stopped; SIGTERM makes the client leave its loop,
    // and waitpid reaps it.
    void cleanupTestCase() {
        desktop_.close();
        if (churn_ > 0) {
            kill(churn_, SIGTERM);
            int status = 0;
            waitpid(churn_, &status, 0);
        }
        std::remove(logPath_.c_str());
        // rmdir succeeds only on an empty directory, hence the log file is removed first.
        rmdir(dir_.constData());
    }

    void operationsUnderChurnListOnlyRealTitles() {
        const int operations = envNumber("ROBUST_CHURN_OPS", 10000);
        std::mt19937 rng(static_cast<unsigned>(envNumber("ROBUST_SEED", 20240611)));
        TitleLog log(logPath_);
        // Resizes and undos apart by whether their wait for the window manager gave up.
        std::array<Timing, 6> timing{{{"refresh"},
                                      {"select"},
                                      {"resize, settled"},
                                      {"resize, gave up"},
                                      {"undo, settled"},
                                      {"undo, gave up"}}};
        long entriesChecked = 0;

        // What a user types: ordinary sizes mostly, sometimes nothing, 0 or any 32-bit number.
        auto typed = [&]() -> QString {
            // r runs 0 to 9: 0 to 5 gives a size from 50 to 999 (rng() % 950 is 0 to 949), 6
            // nothing, 7 zero, 8 any 32-bit value (negative ones included), 9 one of six extremes.
            const unsigned r = rng() % 10;
            if (r < 6) return qSize(static_cast<std::int32_t>(50 + rng() % 950));
            if (r == 6) return QString();
            if (r == 7) return QStringLiteral("0");
            if (r == 8) return qSize(static_cast<std::int32_t>(rng()));
            // Static, so the six texts are built once, on first use, and reused by later calls.
            static const std::array<QString, 6> extremes = {qSize(INT32_MAX),
                                                            qSize(INT32_MIN),
                                                            QStringLiteral("-1"),
                                                            QStringLiteral("65536"),
                                                            QStringLiteral("$7FFFFFFF"),
                                                            QStringLiteral("1")};
            return extremes[rng() % extremes.size()];
        };

        for (int op = 0; op < operations; ++op) {
            // Out of 100: below 30 refresh, 30 to 54 select, 55 to 79 resize, 80 to 99 undo; an
            // empty list always refreshes, so the later branches never take a modulo by zero.
            const unsigned r = rng() % 100;
            TListBox& list = desktop_.list();
            // Snapshot of the backend's count of waits that gave up; waited() is 1 when this
            // operation raised it, which picks the "gave up" Timing entry.
            const std::uint64_t unsettled = desktop_.backend->unsettled();
            auto waited = [&] { return desktop_.backend->unsettled() != unsettled ? 1 : 0; };
            QElapsedTimer clock;
            clock.start();
            if (r < 30 || list.count() == 0) {
                desktop_.refresh();
                timing[0].add(clock.elapsed());
                // Titles reach the log before the server, so every listed title is in it.
                log.catchUp();
                for (int i = 0; i < list.count(); ++i) {
                    const std::string bytes = list.entry(i);
                    QVERIFY2(
                        log.carried(bytes),
                        qPrintable(QStringLiteral("operation %1 lists \"%2\", a title no "
                                                  "window carried")
                                       .arg(op)
                                       .arg(QString::fromStdString(TListBox::displayText(bytes)))));
                    QCOMPARE(desktop_.shownRow(i),
                             QString::fromStdString(TListBox::displayText(bytes)));
                    ++entriesChecked;
                }
            } else if (r < 55) {
                // list.count() is above zero here, because an empty list was sent to the refresh
                // branch.
                desktop_.clickEntry(static_cast<int>(rng() % static_cast<unsigned>(list.count())));
                timing[1].add(clock.elapsed());
            } else if (r < 80) {
                // With no entry selected, an entry is clicked first, so that the resize always
                // runs with a selection.
                if (list.itemIndex() == -1)
                    desktop_.clickEntry(
                        static_cast<int>(rng() % static_cast<unsigned>(list.count())));
                desktop_.resize(typed(), typed());
                // Index 2 for a resize whose wait settled, 3 for one that gave up.
                timing[2 + waited()].add(clock.elapsed());
            } else {
                desktop_.undo();
                timing[4 + waited()].add(clock.elapsed());
            }
            // Checked after every operation, with the operation number as the message, so a
            // failure names the step that broke the backend.
            QVERIFY2(!desktop_.backend->broken(), qPrintable(QString::number(op)));
        }
        // A last read, so the printed counts include titles the client wrote after the final
        // refresh.
        log.catchUp();
        QCOMPARE(desktop_.boxes(), 0);
        // Without at least one listed entry, the title checks above would have proved nothing.
        QVERIFY(entriesChecked > 0);

        std::printf("churn: %d operations, %zu windows created, %zu distinct titles, "
                    "%ld list entries checked, %llu resize waits that did not settle\n",
                    operations, log.created(), log.distinct(), entriesChecked,
                    static_cast<unsigned long long>(desktop_.backend->unsettled()));
        for (const Timing& t : timing)
            std::printf("churn: %-15s %5ld times, %6lld ms in all, longest %lld ms\n", t.name,
                        t.count, static_cast<long long>(t.totalMs),
                        static_cast<long long>(t.maxMs));
        // Flushed so the summary is not left in stdio's buffer.
        std::fflush(stdout);
    }

private:
    DesktopForm desktop_;
    // -1 until the client starts, so cleanup sends no signal when startup failed.
    pid_t churn_ = -1;
    QByteArray dir_;
    std::string logPath_;
};

QTEST_MAIN(ChurnTest)
#include "churn_test.moc"
