// The crop-model exports a run asks for, and the DSSAT file names its fields claim.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace sorrelby {

/// Which crop-model files each field gets besides its own, and how the DSSAT file is made.
struct ExportOptions {
    bool dssat = false; ///< <field>.WTH for DSSAT
    bool apsim = false; ///< <field>.met for APSIM
    bool csv = false; ///< <field>.csv: ISO dates and every value, for R and pandas
    std::string dssatInsi; ///< the station code, 4 upper-case letters or digits; empty: from the field name
    bool dssatNames = false; ///< name the .WTH INSI + YY + NN, as DSSAT finds it for an experiment
    double referenceHeight = 2; ///< REFHT, m: the network's temperature and humidity sensors
    double windHeight = 2; ///< WNDHT, m: the network's anemometers

    bool any() const { return dssat || apsim || csv; }
};

/// The DSSAT file names a field may take, best first, by number from 0; empty past the last.
using DssatNameChoices = std::function<std::string(int)>;

/// Takes for a field the first of its choices that is not in taken, and adds it there; empty when
/// every choice is taken.
std::string claimFirstFree(std::set<std::string>& taken, const DssatNameChoices& choices);

/// The run's state of the exports: the DSSAT names already written, so that two fields never
/// share one file; the memory of the bodies, kept from field to field.
struct ExportState {
    std::set<std::string> dssatNames;
    /// Where a run's fields run at once, claims a DSSAT file name in display order (the pool's
    /// own set); empty in a run in turn, which uses dssatNames.
    std::function<std::string(const DssatNameChoices&)> claimName;
    /// Takes for the current field the first of its choices that no earlier field of the run has;
    /// empty when they all have one. The choices are tried at once, so a later field cannot take
    /// one in between.
    std::string claimDssatName(const DssatNameChoices& choices)
    {
        return claimName ? claimName(choices) : claimFirstFree(dssatNames, choices);
    }
    std::string dssatBody;
    std::string apsimBody;
    std::string csvBody;
};

} // namespace sorrelby
