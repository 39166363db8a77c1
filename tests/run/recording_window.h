// A fake main window for run tests: boxes that make a request, and a record of what the run shows.
#pragma once

#include "run/field_source.h"
#include "run/processing_run.h"
#include "run/run_request_from_boxes.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

/// The window as a run sees it: boxes and ticks that make a request as the main window does, and an
/// observer that records every call it gets, reads of the request's sources and operations alike,
/// as text.
class RecordingWindow : public sorrelby::RunObserver {
public:
    struct Item {
        std::string text;
        bool checked = true;
    };

    std::string distance = "50";
    std::string weatherFolder;
    std::string rainfallFolder;
    std::string outputFolder;
    std::string latitude = "40";
    std::string longitude = "-100";
    bool rainfall = false;
    bool model = false;
    bool list = true;
    std::vector<Item> items;
    /// Called inside processEvents, with the number of earlier calls.
    std::function<void(int)> onEvents;
    std::string decimalMark = ".";
    /// Called inside modelOption, which the run asks once per field that reaches the model step.
    std::function<bool()> modelAnswer;
    /// Told of every counted field and every reported one.
    std::function<void(int done, const std::string& name, const sorrelby::FieldFailure* failure)>
        onFieldProcessed;
    std::function<void(const sorrelby::FieldOutcome& outcome)> onFieldReported;

    std::vector<std::string> calls;
    /// Only the operations, without the reads of inputs.
    std::vector<std::string> operations;
    std::vector<std::string> timeLeftTexts;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<sorrelby::RunSummary> summaries;
    int eventCalls = 0;

    /// The request of the boxes as the main window makes it, on top of the given one's other
    /// values: the options and the items read from this window as the run asks for them. Throws the
    /// fault of a box whose text is no number.
    sorrelby::RunRequest request(sorrelby::RunRequest base = {})
    {
        auto judged = sorrelby::requestFromBoxes({ distance, weatherFolder, rainfallFolder, outputFolder,
            latitude, longitude, list, decimalMark });
        if (const auto* fault = std::get_if<sorrelby::BoxFault>(&judged))
            throw sorrelby::SorrelbyError(fault->message);
        const auto& boxes = std::get<sorrelby::RunRequest>(judged);
        base.maxDistance = boxes.maxDistance;
        base.weatherFolder = boxes.weatherFolder;
        base.rainfallFolder = boxes.rainfallFolder;
        base.outputFolder = boxes.outputFolder;
        base.decimalMark = boxes.decimalMark;
        base.typedField = boxes.typedField;
        base.rainfallOption = [this] { return read("rainfallOption", rainfall); };
        base.modelOption = [this] {
            calls.push_back("modelOption");
            return modelAnswer ? modelAnswer() : model;
        };
        base.listMode = [this] { return read("listMode", list); };
        base.list.count = static_cast<int>(items.size());
        base.list.name = [this](int index) {
            calls.push_back("itemText(" + std::to_string(index) + ")");
            return items.at(static_cast<std::size_t>(index)).text;
        };
        base.list.chosen = [this](int index) {
            calls.push_back("itemChecked(" + std::to_string(index) + ")");
            return items.at(static_cast<std::size_t>(index)).checked;
        };
        return base;
    }

    void showTimeLeft(bool visible) override
    {
        operation(std::string("showTimeLeft(") + (visible ? "1" : "0") + ")");
    }
    void setTimeLeft(const std::string& text) override
    {
        operation("setTimeLeft(" + text + ")");
        timeLeftTexts.push_back(text);
    }
    void repaint() override { operation("repaint"); }
    void setProgressMaximum(int maximum) override
    {
        operation("setProgressMaximum(" + std::to_string(maximum) + ")");
    }
    void setProgressPosition(int position) override
    {
        operation("setProgressPosition(" + std::to_string(position) + ")");
    }
    void showProgress(bool visible) override
    {
        operation(std::string("showProgress(") + (visible ? "1" : "0") + ")");
    }
    void showAbort(bool visible) override
    {
        operation(std::string("showAbort(") + (visible ? "1" : "0") + ")");
    }
    void enableProcess(bool enabled) override
    {
        operation(std::string("enableProcess(") + (enabled ? "1" : "0") + ")");
    }
    void processEvents() override
    {
        operation("processEvents");
        int earlier = eventCalls++;
        if (onEvents)
            onEvents(earlier);
    }
    void beep() override { operation("beep"); }
    void messageBox(const std::string& text, const std::string& details) override
    {
        operation("messageBox(" + text + ")");
        messages.emplace_back(text, details);
    }
    /// Recorded as a message box of the first line and the details, the summary kept beside it.
    void endMessage(const std::string& text, const sorrelby::RunSummary& summary) override
    {
        messageBox(text, sorrelby::summaryDetails(summary));
        summaries.push_back(summary);
    }

    void fieldProcessed(int done, const std::string& name, const sorrelby::FieldFailure* failure) override
    {
        if (onFieldProcessed)
            onFieldProcessed(done, name, failure);
    }
    void fieldReported(const sorrelby::FieldOutcome& outcome) override
    {
        if (onFieldReported)
            onFieldReported(outcome);
    }

    /// How often an operation was recorded.
    int count(const std::string& name) const
    {
        int n = 0;
        for (const auto& op : operations)
            if (op == name)
                ++n;
        return n;
    }

private:
    template <typename T> T read(const char* name, const T& value)
    {
        calls.push_back(name);
        return value;
    }
    void operation(const std::string& text)
    {
        calls.push_back(text);
        operations.push_back(text);
    }
};

/// A field list held in memory, looked up by name; rows with a NaN coordinate fail like empty cells.
class MemoryFieldSource : public sorrelby::FieldSource {
public:
    struct Row {
        std::string name;
        double latitude;
        double longitude;
    };
    std::vector<Row> rows;
    /// Called at every coordinate lookup with the field's name (to act "during" a field).
    std::function<void(const std::string&)> onLookup;

    std::optional<int> findFieldRow(int, const std::string& fieldName) override
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == fieldName)
                return static_cast<int>(i);
        return std::nullopt;
    }
    std::pair<double, double> readFieldCoordinates(int index) override
    {
        const Row& r = rows.at(static_cast<std::size_t>(index));
        if (onLookup)
            onLookup(r.name);
        if (std::isnan(r.latitude))
            throw sorrelby::SorrelbyError(
                "the latitude cell of row " + std::to_string(index + 1) + " is empty");
        return { r.latitude, r.longitude };
    }
};
