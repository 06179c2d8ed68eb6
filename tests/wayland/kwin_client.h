// kwin_client.h: what the KWin tests and bench share: the list as the form builds it, and a helper
// process that owns test windows (kwin_testwindow or testclient), spoken to one line at a time.
#pragma once

#include "bench/headless_widgets.h"
#include "ui/Unit1.h"
#include "winsys/winsys.h"

#include <csignal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kwintest {

// The titles the list shows now: the real form, drawn by no toolkit, refreshed once by its
// creation handler.
inline std::vector<std::string> listedTitles() {
    static bench::HeadlessWidgets widgets;
    installWidgetSet(&widgets);
    THauptform form;
    std::vector<std::string> titles;
    for (int i = 0; i < form.Fensterliste.count(); ++i)
        titles.push_back(form.Fensterliste.entry(i));
    return titles;
}

// %XX-escapes every byte that is not a plain letter or digit, as both helpers read them.
inline std::string escape(const std::string& text) {
    std::string out;
    char hex[4];
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// The helper process; its windows die with it.
class Client {
public:
    explicit Client(const char* path) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl(path, path, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~Client() {
        kill(pid_, SIGCONT); // in case a test froze it
        std::fputs("quit\n", in_);
        std::fclose(in_);
        std::fclose(out_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    std::string send(const std::string& line) {
        std::fprintf(in_, "%s\n", line.c_str());
        std::fflush(in_);
        std::string answer;
        for (int ch; (ch = std::fgetc(out_)) != EOF && ch != '\n';)
            answer += static_cast<char>(ch);
        return answer;
    }
    // Sends a command that must succeed; returns the numbers after "ok".
    std::vector<unsigned long> ok(const std::string& line) {
        const std::string answer = send(line);
        if (answer.substr(0, 2) != "ok") throw std::runtime_error(line + " -> " + answer);
        std::istringstream words(answer.size() > 2 ? answer.substr(3) : "");
        std::vector<unsigned long> ids;
        for (unsigned long id; words >> id;)
            ids.push_back(id);
        return ids;
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

} // namespace kwintest
