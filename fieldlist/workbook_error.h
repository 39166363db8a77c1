// The error of a workbook that cannot be read, or of a field lookup that fails.
#pragma once

#include "core/errors.h"

namespace sorrelby {

/// A workbook that cannot be opened or read, or a field lookup that fails.
class WorkbookError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

} // namespace sorrelby
