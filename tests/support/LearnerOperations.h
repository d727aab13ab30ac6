#pragma once

#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitRegistry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every question bank operation of the client and the updater, with the configuration's account:
// the one question seeded under pathPrefix drawn with its answer, a complaint about it, the newest
// version, the installation's number.
inline void ExpectEveryLearnerOperationWorks(const TServerConfig &config, const QString &pathPrefix, qint64 questionId,
                                             const QString &answer)
{
    TDataModuleMain module(config);
    TExamModel exam{QString(), 0, 0};
    const TBaseQuestions drawn = module.GetBaseQuestions(exam, 5, 9, false, pathPrefix + "%", "#");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn.front().Id, questionId);
    EXPECT_EQ(drawn.front().Answer, answer);
    EXPECT_TRUE(module.InsertComplaint(questionId, -1, "the picture is blurred"));
    module.GetVersionFromBase();
    QTemporaryDir dir;
    TTavelkoRegistry registry(dir.filePath("Tavelko.ini"));
    module.IdentifyUser(registry);
    EXPECT_EQ(module.fPrelvinr_id, -1);
}
