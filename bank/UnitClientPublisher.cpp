#include "UnitClientPublisher.h"

#include "UnitBankJournal.h"
#include "UnitClientPackage.h"
#include "UnitCloudLayout.h"
#include "UnitTerminalProgress.h"

void PublishClient(const TServerConfig &config, const TClientPackage &package, TProgress &progress)
{
    progress.Begin(QStringLiteral("Publishing Tavelko %1.%2").arg(package.Version >> 16).arg(package.Version & 0xFFFF), 2);
    // The signature first: an updater that finds the new client finds its signature too. The
    // version is recorded once both are in place.
    TPublishedFiles files;
    if (!package.Signature.isEmpty())
        files.append({CloudLayout::ReleasesFolder + u'/' + package.SignatureName(), package.Signature});
    files.append({CloudLayout::ReleasesFolder + u'/' + package.FileName(), package.Compressed});
    PublishFiles(config, TJournalEntry::Client, files, package.Version, [&](qsizetype done) { progress.Advance(done); });
    progress.End(); // a failure leaves the step to be told as failed
}
