#pragma once

#include <stdexcept>
#include <string>

namespace sorrelby {

/// Root of every error Sorrelby raises; what() names the file or value at fault and why.
class SorrelbyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A station file that cannot be read, or that is not in the station layout.
class StationFileError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// A token of a station file that is not a valid number; ends day loops quietly.
class InvalidNumberError : public StationFileError {
public:
    using StationFileError::StationFileError;
};

/// An output or work file that cannot be created, written, moved or removed.
class OutputFileError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// A field that cannot be processed as given (a name that is no file name, dates that never meet).
class FieldError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

/// Quotes a text for an error message: "B.TXT".
inline std::string quote(const std::string& text) { return "\"" + text + "\""; }

} // namespace sorrelby
