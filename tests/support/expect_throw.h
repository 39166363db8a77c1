// EXPECT_THROW_MSG: a call's exception checked by its type and text.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

/// The text of the Error that call throws, "<no error>" when it returns, or a note naming
/// another exception, so that a comparison with the expected text fails on all three.
template <typename Error, typename Call> std::string errorOf(Call&& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("<another exception: ") + other.what() + ">";
    } catch (...) {
        return "<another exception>";
    }
    return "<no error>";
}

/// Checks that statement throws an Error (or one derived from it) whose text is message.
#define EXPECT_THROW_MSG(statement, Error, message) EXPECT_EQ(errorOf<Error>([&] { statement; }), message)
