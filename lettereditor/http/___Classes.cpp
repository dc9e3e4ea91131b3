/*
 * Gives the network components' two base classes their runtime class registration and their
 * constructors.
 */
#include "lettereditor/http/___Classes.h"

RP_IMPLEMENT_CLASS(TacComponent, TComponent) {}

TacComponent::TacComponent(TComponent* owner) : TComponent(owner), creationOwner_(owner) {}

RP_IMPLEMENT_CLASS(TacLoginComponent, TacComponent) {}

TacLoginComponent::TacLoginComponent(TComponent* owner) : TacComponent(owner) {}
