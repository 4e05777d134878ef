// The application project wizard: a dialog program that plays a media file
// or a capture device through one processing filter.
#pragma once
#include "customaw.h"

class CLoomwrightWizard : public CHostWizard {
public:
    void InitWizard() override;
    CWizardStep* NextStep(CWizardStep* current) override;
    void ExitWizard() override;
    void ConfigureProject(IBuildProject* project) override;
};

extern CLoomwrightWizard Loomwrightaw;
