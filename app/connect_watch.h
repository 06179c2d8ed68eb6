// SPDX-License-Identifier: MIT
// connect_watch.h: a crash of Qt's X11 plugin while it connects to a server that has just died
// ends the program with a message and status 1 instead.
#pragma once

// While one exists, a segmentation or bus fault with the X server gone (the connection on fd
// hung up) writes a message and ends the process with status 1; any other fault takes its
// usual course. Qt's xcb plugin reads replies it never got when the server dies while it
// sets up its connection.
class ConnectWatch {
public:
    // fd: a connection of our own to the same X server; negative watches nothing.
    explicit ConnectWatch(int fd);
    ~ConnectWatch();
    ConnectWatch(const ConnectWatch&) = delete;
    ConnectWatch& operator=(const ConnectWatch&) = delete;
};

// Whether the server closed the connection on fd within about two seconds (a dying server's
// sockets close one after another); false for a negative fd. Safe in a signal handler.
bool displayGone(int fd);
