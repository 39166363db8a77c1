#pragma once

#include "core/errors.h"

namespace sorrelby {

/// A workbook that cannot be opened or read, or a field lookup that fails.
class WorkbookError : public SorrelbyError {
public:
    using SorrelbyError::SorrelbyError;
};

} // namespace sorrelby
