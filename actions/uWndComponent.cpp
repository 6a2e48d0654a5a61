/*
 * Looks the actions up before binding them, so an override of BindActions can use what
 * FindDefaultActions found.
 */
#include "actions/uWndComponent.h"

void TCvActionComponent::Loaded()
{
    FindDefaultActions();
    BindActions();
}
