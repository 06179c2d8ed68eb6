// sizetext.h: conversion of sizes between the text of edits and labels and numbers.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// Raised for text that is not an integer; what() carries the user-facing message.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
    // The message as shown to the user, "'<text>' は整数ではありません".
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The whole text as a signed 32-bit integer: leading blanks, one optional sign,
// decimal or hexadecimal ("$", "x", "X", "0x", "0X"); anything else raises ConversionError.
std::int32_t sizeFromText(const QString& text);

// Decimal text of value: "-" for negatives, no "+", no padding, no grouping.
QString sizeToText(std::int32_t value);
