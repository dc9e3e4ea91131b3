#include "script/fs_istatements.h"

#include "script/fs_iexpression.h"

#include <cmath>
#include <typeinfo>

using fs_runtime::ToBoolean;
using fs_runtime::ToInteger;

// ---- TfsStatement ------------------------------------------------------------------------------
TfsStatement::TfsStatement(TfsScript* program, const AnsiString& unitName,
                           const AnsiString& sourcePos)
    : OwnerScript(program), PosText(sourcePos), CodeUnit(unitName) {}

TfsStatement::~TfsStatement() = default;

void TfsStatement::Run() {
  RunList();
}

void TfsStatement::RunSeveral() {
  RunPass<false>();
}

// ---- assignments -------------------------------------------------------------------------------
TfsAssignmentStmt::~TfsAssignmentStmt() = default;

void TfsAssignmentStmt::ResolveSides() {
  WriteTo = LeftSide.get();
  if (LeftSide && LeftSide->AccessKind == akVariable && LeftSide->LinkedItem &&
      dynamic_cast<TfsVariableDesignator*>(LeftSide.get()))
    WriteTo = LeftSide->LinkedItem;
  ReadFrom = RightSide.get();
  if (RightSide) {
    // The tree's root reads exactly like the expression, one virtual hop shorter.
    ReadFrom = RightSide->TreeRoot();
    if (TfsCustomVariable* lone = RightSide->LoneOperand()) ReadFrom = lone;
  }
  directTarget_ = fs_runtime::WritesStoredValue(WriteTo) ? WriteTo : nullptr;
  directSource_ = nullptr;
  if (fs_runtime::ReadsStoredValue(ReadFrom))
    directSource_ = ReadFrom;
  else if (auto* node = dynamic_cast<TfsExpressionNode*>(ReadFrom))
    directSource_ = node->DirectSource();
  readNode_ = dynamic_cast<TfsExpressionNode*>(ReadFrom);
  elementTarget_ = WriteTo != nullptr && typeid(*WriteTo) == typeid(TfsArrayDesignator)
                       ? static_cast<TfsArrayDesignator*>(WriteTo)
                       : nullptr;
  elementSource_ = ReadFrom != nullptr && typeid(*ReadFrom) == typeid(TfsArrayDesignator)
                       ? static_cast<TfsArrayDesignator*>(ReadFrom)
                       : nullptr;
  FindAppend();
}

void TfsAssignmentStmt::FindAppend() {
  appendTarget_ = nullptr;
  appendChain_.clear();
  if (!fs_runtime::ReadsStoredValue(WriteTo) || !RightSide) return;
  if (typeid(*this) == typeid(TfsAssignPlusStmt)) {
    appendTarget_ = WriteTo;
    return;
  }
  if (typeid(*this) != typeid(TfsAssignmentStmt)) return;
  // The chain of "+" down the left operands must end at the target itself.
  TfsExpressionNode* node = RightSide->TreeRoot();
  std::vector<TfsOperatorNode*> chain;
  while (auto* op = dynamic_cast<TfsOperatorNode*>(node)) {
    const bool plus = typeid(*op) == typeid(TPlusNode) || typeid(*op) == typeid(TStrCatNode);
    if (!plus || op->IntegerOperands || op->RightChild == nullptr) return;
    chain.push_back(op);
    node = op->LeftChild;
  }
  auto* start = dynamic_cast<TfsDesignatorNode*>(node);
  if (chain.empty() || start == nullptr || start->ValueSource != WriteTo) return;
  appendTarget_ = WriteTo;
  appendChain_.assign(chain.rbegin(), chain.rend());
}

void TfsAssignmentStmt::RunAppend() {
  Variant& stored = appendTarget_->StoredValue;
  // The target is read before the values, as the expression would read it.
  Variant held = stored;
  Variant value;
  AnsiString texts; // the chain's operands while all are texts
  bool allTexts = true;
  if (appendChain_.empty()) {
    value = ReadFrom->ReadValue();
    allTexts = value.Type() == varString;
    if (!allTexts) value = fs_runtime::AddValues(held, value);
  } else {
    for (TfsOperatorNode* op : appendChain_) {
      Variant operand = op->RightChild->ReadValue();
      if (allTexts) {
        if (operand.Type() == varString) {
          texts += operand.RawString();
          continue;
        }
        allTexts = false;
        value = fs_runtime::JoinTexts(held.RawString(), texts);
      }
      value = typeid(*op) == typeid(TStrCatNode) ? fs_runtime::JoinOrAddValues(value, operand)
                                                 : fs_runtime::AddValues(value, operand);
    }
  }
  if (!allTexts) {
    WriteTo->WriteValue(value);
    return;
  }
  if (appendTarget_->WriteLocked) return;
  const AnsiString& added = appendChain_.empty() ? value.RawString() : texts;
  // Unless the values changed the target meanwhile, its text grows where it is.
  if (stored.SharesText(held)) {
    held = Variant();
    if (stored.AppendInPlace(added)) return;
    fs_runtime::StoreValue(stored, fs_runtime::JoinTexts(stored.RawString(), added));
    return;
  }
  fs_runtime::StoreValue(stored, fs_runtime::JoinTexts(held.RawString(), added));
}

inline Variant TfsAssignmentStmt::ReadSource() {
  if (directSource_ != nullptr) return fs_runtime::CopyOf(directSource_->StoredValue);
  if (readNode_ != nullptr && readNode_->IntegerResult()) return Variant(readNode_->ReadInteger());
  if (elementSource_ != nullptr)
    if (const Variant* item = elementSource_->QuickElement()) return fs_runtime::CopyOf(*item);
  return ReadFrom->ReadValue();
}

void TfsAssignmentStmt::Run() {
  NotifyRunLine();
  if (Appends()) [[unlikely]] {
    RunAppend();
    return;
  }
  if (directTarget_ != nullptr) {
    if (directTarget_->WriteLocked) return;
    fs_runtime::StoreValue(directTarget_->StoredValue, ReadSource());
    return;
  }
  // An element, a character, a property: the value is read as ReadFrom would give it, then
  // handed over (the target's own indexes are evaluated after the value).
  Variant value = ReadSource();
  if (elementTarget_ != nullptr && elementTarget_->QuickStore(std::move(value))) return;
  WriteTo->WriteValue(value);
}

namespace {
// The operator of a compound form on two doubles: the general operator's result when it is
// finite (and the divisor not zero); false sends the values to the general operator.
template <char Sign> inline bool ComputeDoubles(double x, double y, double& r) {
  if constexpr (Sign == '+')
    r = x + y;
  else if constexpr (Sign == '-')
    r = x - y;
  else if constexpr (Sign == '*')
    r = x * y;
  else {
    if (y == 0) return false;
    r = x / y;
  }
  return std::isfinite(r);
}
// The same on two 32-bit integers: false when the result does not fit (the general operator
// then answers with a float).
template <char Sign> inline bool ComputeIntegers(std::int32_t x, std::int32_t y, std::int32_t& r) {
  if constexpr (Sign == '+')
    return !__builtin_add_overflow(x, y, &r);
  else if constexpr (Sign == '-')
    return !__builtin_sub_overflow(x, y, &r);
  else if constexpr (Sign == '*')
    return !__builtin_mul_overflow(x, y, &r);
  else
    return false;
}
} // namespace

template <Variant (*Op)(const Variant&, const Variant&), char Sign>
void TfsAssignmentStmt::RunCompound() {
  // Numbers in place: a target variable with a value that is a variable, a constant or an
  // expression that answers an integer or double without a general value. Everything else (and
  // every result the operator would not give as the plain integer or finite double) goes on to
  // RunCompoundGeneral, which starts over only where nothing has run yet.
  if (directTarget_ != nullptr) {
    const Variant& current = directTarget_->StoredValue;
    if (directSource_ != nullptr) {
      // Nothing runs between reading the target and the value: both are read in place.
      if (directTarget_->WriteLocked) return;
      const Variant& value = directSource_->StoredValue;
      const bool integers = current.IsInteger() && value.IsInteger();
      std::int32_t r;
      if (Sign != '/' && integers &&
          ComputeIntegers<Sign>(current.RawInteger(), value.RawInteger(), r)) {
        fs_runtime::StoreValue(directTarget_->StoredValue, Variant(r));
        return;
      }
      double x, y, d;
      if ((Sign == '/' || !integers) && fs_runtime::AsNumbers(current, value, x, y) &&
          ComputeDoubles<Sign>(x, y, d)) {
        fs_runtime::StoreValue(directTarget_->StoredValue, Variant(d));
        return;
      }
    } else if (readNode_ != nullptr) {
      if (Sign != '/' && current.IsInteger() && readNode_->IntegerResult()) {
        // The target's value is taken before the value is computed (which may change it).
        const std::int32_t x = current.RawInteger();
        const std::int32_t y = readNode_->ReadInteger();
        std::int32_t r;
        if (!ComputeIntegers<Sign>(x, y, r)) return StoreCompound<Op>(Variant(x), Variant(y));
        if (!directTarget_->WriteLocked)
          fs_runtime::StoreValue(directTarget_->StoredValue, Variant(r));
        return;
      }
      double y, d;
      if (current.IsDouble() && readNode_->QuickDouble(y) &&
          ComputeDoubles<Sign>(current.RawDouble(), y, d)) {
        if (!directTarget_->WriteLocked)
          fs_runtime::StoreValue(directTarget_->StoredValue, Variant(d));
        return;
      }
    }
  }
  RunCompoundGeneral<Op, Sign>();
}

template <Variant (*Op)(const Variant&, const Variant&)>
void TfsAssignmentStmt::StoreCompound(const Variant& x, const Variant& y) {
  Variant result = Op(x, y);
  if (!directTarget_->WriteLocked)
    fs_runtime::StoreValue(directTarget_->StoredValue, std::move(result));
}

template <Variant (*Op)(const Variant&, const Variant&), char Sign>
void TfsAssignmentStmt::RunCompoundGeneral() {
  if (directTarget_ != nullptr && directSource_ != nullptr) {
    if (directTarget_->WriteLocked) return;
    Variant& target = directTarget_->StoredValue;
    fs_runtime::StoreValue(target, Op(target, directSource_->StoredValue));
    return;
  }
  if (directTarget_ != nullptr) {
    // The target's value is taken before the value is computed (which may change the target).
    // A double target with a double value is computed in registers.
    const Variant& current = directTarget_->StoredValue;
    if (readNode_ != nullptr && current.IsDouble()) {
      const double x = current.RawDouble();
      Variant value;
      double y;
      if (readNode_->ReadDouble(y, value)) {
        double r;
        if (ComputeDoubles<Sign>(x, y, r)) {
          if (!directTarget_->WriteLocked)
            fs_runtime::StoreValue(directTarget_->StoredValue, Variant(r));
          return;
        }
        value = Variant(y);
      }
      StoreCompound<Op>(Variant(x), value);
      return;
    }
    Variant target = current;
    Variant value = ReadFrom->ReadValue();
    StoreCompound<Op>(target, value);
    return;
  }
  Variant value = WriteTo->ReadValue();
  value = Op(value, ReadFrom->ReadValue());
  WriteTo->WriteValue(value);
}

void TfsAssignPlusStmt::Run() {
  NotifyRunLine();
  if (Appends()) {
    RunAppend();
    return;
  }
  RunCompound<fs_runtime::AddValues, '+'>();
}

void TfsAssignMinusStmt::Run() {
  NotifyRunLine();
  RunCompound<fs_runtime::SubtractValues, '-'>();
}

void TfsAssignMulStmt::Run() {
  NotifyRunLine();
  RunCompound<fs_runtime::MultiplyValues, '*'>();
}

void TfsAssignDivStmt::Run() {
  NotifyRunLine();
  RunCompound<fs_runtime::DivideValues, '/'>();
}

// ---- calls -------------------------------------------------------------------------------------
TfsCallStmt::~TfsCallStmt() = default;

void TfsCallStmt::Run() {
  NotifyRunLine();
  if (IncDec.empty()) {
    Callee->ResultUsed = false;
    Callee->ReadValue();
    return;
  }
  Variant value = Callee->ReadValue();
  value = IncDec == "-" ? value - Variant(1) : value + Variant(1);
  Callee->WriteValue(value);
}

// ---- if and case -------------------------------------------------------------------------------
TfsIfStmt::TfsIfStmt(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos)
    : TfsStatement(program, unitName, sourcePos),
      ElseBranch(std::make_unique<TfsStatement>(program, unitName, sourcePos)) {}

TfsIfStmt::~TfsIfStmt() = default;

void TfsIfStmt::Run() {
  NotifyRunLine();
  if (Test->EvaluateBoolean())
    RunList();
  else
    ElseBranch->RunList();
}

TfsCaseSelector::~TfsCaseSelector() = default;

TfsCaseStmt::TfsCaseStmt(TfsScript* program, const AnsiString& unitName,
                         const AnsiString& sourcePos)
    : TfsStatement(program, unitName, sourcePos),
      ElseBranch(std::make_unique<TfsStatement>(program, unitName, sourcePos)) {}

TfsCaseStmt::~TfsCaseStmt() = default;

void TfsCaseStmt::Run() {
  Variant value = Test->Evaluate();
  NotifyRunLine();
  for (TObject* child : children_) {
    auto* selector = static_cast<TfsCaseSelector*>(child);
    if (selector->Labels && selector->Labels->Contains(value)) {
      selector->Run();
      return;
    }
  }
  ElseBranch->Run();
}

// ---- loops -------------------------------------------------------------------------------------
TfsRepeatStmt::~TfsRepeatStmt() = default;

template <bool Single> inline void TfsRepeatStmt::Loop() {
  TfsScript& owner = *OwnerScript;
  while (true) {
    fs_runtime::CountRunStep();
    RunPass<Single>();
    if (owner.BreakPending || owner.ExitPending) break;
    owner.ContinuePending = false;
    const bool condition = Test->EvaluateBoolean();
    if (WhileForm ? !condition : condition) break;
  }
  owner.BreakPending = false;
}

void TfsRepeatStmt::Run() {
  NotifyRunLine();
  SingleStatement() ? Loop<true>() : Loop<false>();
}

TfsWhileStmt::~TfsWhileStmt() = default;

template <bool Single> inline void TfsWhileStmt::Loop() {
  TfsScript& owner = *OwnerScript;
  while (Test->EvaluateBoolean()) {
    fs_runtime::CountRunStep();
    RunPass<Single>();
    if (owner.BreakPending || owner.ExitPending) break;
    owner.ContinuePending = false;
  }
  owner.BreakPending = false;
}

void TfsWhileStmt::Run() {
  NotifyRunLine();
  SingleStatement() ? Loop<true>() : Loop<false>();
}

TfsForStmt::~TfsForStmt() = default;

template <int Step, bool Single>
inline void TfsForStmt::Count(std::int32_t first, std::int32_t last) {
  TfsScript& owner = *OwnerScript;
  // 64-bit arithmetic: a loop up to the largest integer ends instead of wrapping around.
  const std::int64_t end = std::int64_t{last} + Step;
  for (std::int64_t i = first; Step > 0 ? i < end : i > end; i += Step) {
    fs_runtime::CountRunStep();
    fs_runtime::StoreValue(Counter->StoredValue, Variant(static_cast<std::int32_t>(i)));
    RunPass<Single>();
    if (owner.BreakPending || owner.ExitPending) break;
    owner.ContinuePending = false;
  }
  owner.BreakPending = false;
}

void TfsForStmt::Run() {
  const std::int32_t first = ToInteger(StartExpr->Evaluate());
  const std::int32_t last = ToInteger(LimitExpr->Evaluate());
  NotifyRunLine();
  const bool single = SingleStatement();
  if (Downward)
    single ? Count<-1, true>(first, last) : Count<-1, false>(first, last);
  else
    single ? Count<1, true>(first, last) : Count<1, false>(first, last);
}

TfsVbForStmt::~TfsVbForStmt() = default;

void TfsVbForStmt::Run() {
  Variant current = StartExpr->Evaluate();
  const Variant last = LimitExpr->Evaluate();
  const Variant step = StepExpr ? StepExpr->Evaluate() : Variant(1);
  const bool descending = step < Variant(0);
  NotifyRunLine();
  TfsScript& owner = *OwnerScript;
  while (descending ? current >= last : current <= last) {
    fs_runtime::CountRunStep();
    Counter->StoredValue = current;
    RunList();
    if (owner.BreakPending || owner.ExitPending) break;
    owner.ContinuePending = false;
    current = current + step;
  }
  owner.BreakPending = false;
}

TfsCppForStmt::TfsCppForStmt(TfsScript* program, const AnsiString& unitName,
                             const AnsiString& sourcePos)
    : TfsStatement(program, unitName, sourcePos),
      InitPart(std::make_unique<TfsStatement>(program, unitName, sourcePos)),
      StepPart(std::make_unique<TfsStatement>(program, unitName, sourcePos)) {}

TfsCppForStmt::~TfsCppForStmt() = default;

template <bool Single> inline void TfsCppForStmt::Loop() {
  TfsScript& owner = *OwnerScript;
  while (!Test || Test->EvaluateBoolean()) {
    fs_runtime::CountRunStep();
    RunPass<Single>();
    if (owner.BreakPending || owner.ExitPending) break;
    owner.ContinuePending = false;
    StepPart->RunList();
  }
  owner.BreakPending = false;
}

void TfsCppForStmt::Run() {
  NotifyRunLine();
  InitPart->Run();
  SingleStatement() ? Loop<true>() : Loop<false>();
}

// ---- try ---------------------------------------------------------------------------------------
TfsTryStmt::TfsTryStmt(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos)
    : TfsStatement(program, unitName, sourcePos),
      RecoveryPart(std::make_unique<TfsStatement>(program, unitName, sourcePos)) {}

TfsTryStmt::~TfsTryStmt() = default;

void TfsTryStmt::Run() {
  NotifyRunLine();
  TfsScript& owner = *OwnerScript;
  if (IsTryExcept) {
    bool failed = false;
    try {
      RunList();
    } catch (const EfsTimeLimitExceeded&) {
      throw;
    } catch (const std::exception&) {
      // The script cannot see the exception; it only learns that the protected part failed.
      failed = true;
    }
    if (failed) RecoveryPart->Run();
    return;
  }
  // try/finally: the finally part runs with the run flags cleared, so a pending exit, break or
  // continue does not cut it short, and takes effect afterwards (as does one the finally part
  // leaves pending itself).
  auto runFinally = [&] {
    const bool exitPending = owner.ExitPending;
    const bool breakPending = owner.BreakPending;
    const bool continuePending = owner.ContinuePending;
    owner.ExitPending = false;
    owner.BreakPending = false;
    owner.ContinuePending = false;
    RecoveryPart->Run();
    owner.ExitPending = owner.ExitPending || exitPending;
    owner.BreakPending = owner.BreakPending || breakPending;
    owner.ContinuePending = owner.ContinuePending || continuePending;
  };
  try {
    RunList();
  } catch (...) {
    runFinally();
    throw;
  }
  runFinally();
}

// ---- with --------------------------------------------------------------------------------------
TfsWithStmt::~TfsWithStmt() = default;

void TfsWithStmt::Run() {
  WithVar->WriteValue(WithObject->ReadValue());
}
