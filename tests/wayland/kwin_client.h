// kwin_client.h: what the KWin tests and bench share: the list's rule, and a helper process that
// owns test windows (kwin_testwindow or testclient), spoken to one line at a time.
#pragma once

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

// The list's own rule (FensterAufzaehlen) over the winsys operations, with the same buffers
// and calls, collecting titles into the vector param points to.
inline int listFilter(winsys::Handle fenster, std::intptr_t param) {
    char titel[256];
    if (winsys::GetWindowTextA(fenster, titel, 255) == 0) return 1;
    if (winsys::IsIconic(fenster)) return 1;
    if (!winsys::IsWindowVisible(fenster)) return 1;
    char klasse[256] = {};
    winsys::GetClassNameA(fenster, klasse, 31);
    for (const char* eigen : {"TApplication", "THauptform", "Progman"})
        if (std::strcmp(klasse, eigen) == 0) return 1;
    if (param) reinterpret_cast<std::vector<std::string>*>(param)->emplace_back(titel);
    return 1;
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
