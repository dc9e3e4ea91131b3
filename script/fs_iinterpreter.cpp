#include "script/fs_iinterpreter.h"

RP_IMPLEMENT_CLASS(TfsScript, TComponent) {}

TfsScript::TfsScript(TComponent* owner) : TComponent(owner) {}

TfsScript::~TfsScript() = default;
