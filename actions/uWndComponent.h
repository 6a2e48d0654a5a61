#pragma once

#include "actions/uCvActionList.h"

// The base of components that bring a set of built-in actions with them. A component either
// creates its set itself (CreateDefaultActions) or finds the set its owner declared; either way
// the owner calls Loaded() once the actions are in the list, which finds them again and wires
// them.
class TCvActionComponent : public TCustomCvActionList
{
    Q_OBJECT

public:
    using TCustomCvActionList::TCustomCvActionList;

    virtual void BindActions() {}
    virtual void CreateDefaultActions() {}
    virtual void FindDefaultActions() {}

    void Loaded();
};
