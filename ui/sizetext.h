// SPDX-License-Identifier: MIT
// sizetext.h: conversion of sizes between the text of edits and labels and numbers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised for text that is not an integer; what() carries the user-facing message.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
    // The message as shown to the user, "'<text>' は整数ではありません"; UTF-8.
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// The whole text (UTF-8) as a signed 32-bit integer: leading blanks, one optional sign,
// decimal or hexadecimal ("$", "x", "X", "0x", "0X"); anything else raises ConversionError.
std::int32_t sizeFromText(std::string_view text);

// Decimal text of value: "-" for negatives, no "+", no padding, no grouping.
std::string sizeToText(std::int32_t value);
