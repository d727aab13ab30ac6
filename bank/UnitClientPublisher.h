#pragma once

#include "UnitConfig.h"

class TProgress;
struct TClientPackage;

// Publishes a client update with the publisher's accounts: its signature (when signed) and then
// the compressed client go to the file cloud's "E_Versions", each renamed into place whole, and
// last its version into the question bank's version table, from which moment updaters offer it.
void PublishClient(const TServerConfig &config, const TClientPackage &package, TProgress &progress);
