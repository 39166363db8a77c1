// A run context in fresh folders and the work of one field, for the engine's tests.
#pragma once

#include "engine/field/field_work.h"
#include "engine/field/run_context.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

/// A run context whose weather, output and settings folders are fresh sub-folders of dir, and the
/// work of field "F" at 40 N 100 W, with the run's read-ahead helper. Fixtures that need more call
/// this SetUp first.
struct RunContextFixture : ::testing::Test {
    TempDir dir;
    sorrelby::runContext context;
    sorrelby::ReadAheadHelper readAhead;
    sorrelby::FieldWork fieldWork;

    void SetUp() override
    {
        context.weatherFolder = dir.makeFolder("weather");
        context.outputFolder = dir.makeFolder("out");
        context.settingsFolder = dir.makeFolder("settings");
        fieldWork.workFolder = context.settingsFolder;
        fieldWork.readAhead = &readAhead;
        fieldWork.startField("F", 40, -100);
    }
    /// Names F.txt and F.wth in the output folder, as the field's first step does.
    void nameFieldFiles() { sorrelby::nameFieldFiles(context, fieldWork); }
};
