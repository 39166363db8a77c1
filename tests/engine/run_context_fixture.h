#pragma once

#include "engine/field/run_context.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

/// A run context for field "F" at 40 N 100 W whose weather, output and settings folders are
/// fresh sub-folders of dir. Fixtures that need more call this SetUp first.
struct RunContextFixture : ::testing::Test {
    TempDir dir;
    sorrelby::runContext context;

    void SetUp() override
    {
        context.weatherFolder = dir.makeFolder("weather");
        context.outputFolder = dir.makeFolder("out");
        context.settingsFolder = dir.makeFolder("settings");
        context.fieldName = "F";
        context.fieldLatitude = 40;
        context.fieldLongitude = -100;
    }
    /// Names F.txt and F.wth in the output folder, as the field's first step does.
    void nameFieldFiles()
    {
        context.fieldTxtFile = context.outputFolder + "F.txt";
        context.fieldWthFile = context.outputFolder + "F.wth";
    }
};
