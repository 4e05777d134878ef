// The filter project wizard: a video filter on CqvFilter with fresh class
// and interface identifiers, built as a registered module.
#pragma once
#include "customaw.h"

class CSievecraftWizard : public CHostWizard {
public:
    void InitWizard() override;
    CWizardStep* NextStep(CWizardStep* current) override;
    void ExitWizard() override;
    void ConfigureProject(IBuildProject* project) override;
};

extern CSievecraftWizard Sievecraftaw;
