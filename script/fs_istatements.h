#pragma once
// The statements of a compiled script. A compiled program is a tree of statement objects; the
// plain TfsStatement is also the statement list (a compound statement, a branch, a loop body).
// One statement set serves all four languages.
//
// Run flags live on the statement's OwnerScript (the main script, or a procedure's LocalScript):
// a break or continue stops every enclosing list up to the innermost loop, which clears the flag;
// exit stops every list up to the procedure body or the main program, whose caller clears it.
// Statements that carry a source line raise the run-line notification of their OwnerScript before
// they run (the setup dialog single-steps through it).
#include "script/fs_iinterpreter.h"

#include <memory>
#include <vector>

class TfsExpression;
class TfsExpressionNode;
class TfsOperatorNode;
class TfsCustomExpression;
class TfsDesignator;
class TfsArrayDesignator;
class TfsSetExpression;

class TfsStatement : public TfsItemList {
public:
  TfsStatement(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos);
  ~TfsStatement() override;

  TfsScript* OwnerScript;
  AnsiString PosText;  // "line:col"
  AnsiString CodeUnit; // empty for the main text

  // A plain statement runs its children in order, stopping after a child that left a break,
  // continue or exit pending.
  virtual void Run();

  // Appends a statement (owned).
  void AddStatement(TfsStatement* statement) { AddChild(statement); }
  TfsStatement* Statement(int index) const { return static_cast<TfsStatement*>(Child(index)); }

  // What the plain Run does, without the virtual hop: loops, branches and procedure bodies run
  // their lists through it. Most lists (a loop body, a branch) hold one statement, which is run
  // straight away.
  [[gnu::always_inline]] void RunList() {
    const std::size_t count = children_.size();
    if (count == 1) {
      static_cast<TfsStatement*>(children_.front())->Run();
      return;
    }
    if (count != 0) RunSeveral(); // an empty else branch costs no call
  }
  // One pass of a loop's body: Single when it holds one statement (known before the loop
  // starts), else the statements run in the loop's own frame, so that a pass pays for no call
  // besides its statements'. Loops pick the form once and keep it in their own instance.
  template <bool Single> [[gnu::always_inline]] void RunPass() {
    if constexpr (Single) {
      static_cast<TfsStatement*>(children_.front())->Run();
    } else {
      const std::size_t count = children_.size();
      const TfsScript& owner = *OwnerScript;
      for (std::size_t i = 0; i < count; ++i) {
        static_cast<TfsStatement*>(children_[i])->Run();
        if (i + 1 == count) return;
        if (owner.BreakPending || owner.ContinuePending || owner.ExitPending) return;
      }
    }
  }
  bool SingleStatement() const { return children_.size() == 1; }

protected:
  void RunSeveral();
  [[gnu::always_inline]] void NotifyRunLine() { OwnerScript->NotifyRunLine(CodeUnit, PosText); }
  bool AnyPending() const {
    return OwnerScript->BreakPending || OwnerScript->ContinuePending || OwnerScript->ExitPending;
  }
};

namespace fs_runtime {
// Sets a procedure's Running flag for one run of its body and restores it on every way out; a
// break or continue outside any loop must not leak into the next call or statement of the caller,
// so the frame's run flags are cleared at entry and exit.
class ProcRunScope {
public:
  [[gnu::always_inline]] ProcRunScope(TfsProcVariable& proc, TfsScript& frame)
      : proc_(proc), frame_(frame), wasRunning_(proc.Running) {
    proc.Running = true;
    ClearFlags();
  }
  [[gnu::always_inline]] ~ProcRunScope() {
    ClearFlags();
    proc_.Running = wasRunning_;
  }
  ProcRunScope(const ProcRunScope&) = delete;
  ProcRunScope& operator=(const ProcRunScope&) = delete;

private:
  void ClearFlags() {
    frame_.ExitPending = false;
    frame_.BreakPending = false;
    frame_.ContinuePending = false;
  }
  TfsProcVariable& proc_;
  TfsScript& frame_;
  bool wasRunning_;
};
} // namespace fs_runtime

inline Variant TfsProcVariable::RunBody() {
  // A recursion without loops can run for ever as well.
  fs_runtime::CountRunStep();
  TfsScript& frame = *localScript_;
  {
    fs_runtime::ProcRunScope scope(*this, frame);
    frame.MainStatement()->RunList();
  }
  if (HasResult && LinkedItem) {
    // "Result" is a plain variable unless the program replaced the link.
    if (LinkedItem == resultVariable_) return fs_runtime::CopyOf(resultVariable_->StoredValue);
    return LinkedItem->ReadValue();
  }
  return Null();
}

// LeftSide := RightSide.
class TfsAssignmentStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsAssignmentStmt() override;

  std::unique_ptr<TfsDesignator> LeftSide;
  std::unique_ptr<TfsExpression> RightSide;
  // Set by ResolveSides (not owned): the single variable behind a single-variable designator,
  // and the single operand behind an expression that is nothing else.
  TfsCustomVariable* WriteTo = nullptr;
  TfsCustomVariable* ReadFrom = nullptr;

  // Called by the front end once both sides are set.
  void ResolveSides();
  void Run() override;

protected:
  // The compound forms: target := op(target, value), the target read before the value.
  template <Variant (*Op)(const Variant&, const Variant&), char Sign>
  [[gnu::always_inline]] inline void RunCompound();
  template <Variant (*Op)(const Variant&, const Variant&), char Sign>
  [[gnu::noinline]] void RunCompoundGeneral();
  // Stores Op(x, y) into the direct target unless it is write-locked.
  template <Variant (*Op)(const Variant&, const Variant&)>
  [[gnu::noinline]] void StoreCompound(const Variant& x, const Variant& y);

  // Set by ResolveSides: WriteTo when writing it is storing into its StoredValue, and ReadFrom
  // when reading it is reading its StoredValue (plain variables, parameters, constants).
  TfsCustomVariable* directTarget_ = nullptr;
  TfsCustomVariable* directSource_ = nullptr;
  // ReadFrom when it is an expression node (compound forms read a double from it in place).
  TfsExpressionNode* readNode_ = nullptr;
  // WriteTo and ReadFrom when they are elements of arrays: their short paths are taken in place.
  TfsArrayDesignator* elementTarget_ = nullptr;
  TfsArrayDesignator* elementSource_ = nullptr;
  // The value as ReadFrom gives it, by the shortest way at hand.
  [[gnu::always_inline]] inline Variant ReadSource();

  // target := target + a + b ... (and target += a) on a variable: while the variable holds a
  // text, the texts are appended to it in place (RunAppend).
  TfsCustomVariable* appendTarget_ = nullptr;
  std::vector<TfsOperatorNode*> appendChain_; // the "+" operators, lowest first; empty for +=
  bool Appends() const {
    return appendTarget_ != nullptr && appendTarget_->StoredValue.Type() == varString;
  }
  void FindAppend();
  void RunAppend();
};

// LeftSide := LeftSide + RightSide (and -, *, / with the platform's variant operators).
class TfsAssignPlusStmt : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Run() override;
};
class TfsAssignMinusStmt : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Run() override;
};
class TfsAssignMulStmt : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Run() override;
};
class TfsAssignDivStmt : public TfsAssignmentStmt {
public:
  using TfsAssignmentStmt::TfsAssignmentStmt;
  void Run() override;
};

// A call (value discarded), or with IncDec "+" / "-" an increment or decrement of the callee.
class TfsCallStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsCallStmt() override;
  std::unique_ptr<TfsDesignator> Callee;
  AnsiString IncDec;
  void Run() override;
};

// Children: the then-branch.
class TfsIfStmt : public TfsStatement {
public:
  TfsIfStmt(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos);
  ~TfsIfStmt() override;
  std::unique_ptr<TfsExpression> Test;
  std::unique_ptr<TfsStatement> ElseBranch;
  void Run() override;
};

// Children: the branch's statements.
class TfsCaseSelector : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsCaseSelector() override;
  std::unique_ptr<TfsSetExpression> Labels;
};

// Children: TfsCaseSelector objects in source order.
class TfsCaseStmt : public TfsStatement {
public:
  TfsCaseStmt(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos);
  ~TfsCaseStmt() override;
  std::unique_ptr<TfsExpression> Test;
  std::unique_ptr<TfsStatement> ElseBranch;
  void Run() override;
};

// Children: the body. repeat ... until Test, or with WhileForm do ... while Test.
class TfsRepeatStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsRepeatStmt() override;
  std::unique_ptr<TfsExpression> Test;
  bool WhileForm = false;
  void Run() override;

private:
  template <bool Single> [[gnu::always_inline]] inline void Loop();
};

class TfsWhileStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsWhileStmt() override;
  std::unique_ptr<TfsExpression> Test;
  void Run() override;

private:
  template <bool Single> [[gnu::always_inline]] inline void Loop();
};

// for Counter := StartExpr to/downto LimitExpr: bounds are evaluated once and converted to 32-bit
// integers; the counter is stored directly into its StoredValue.
class TfsForStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsForStmt() override;
  std::unique_ptr<TfsExpression> StartExpr;
  bool Downward = false;
  std::unique_ptr<TfsExpression> LimitExpr;
  TfsCustomVariable* Counter = nullptr; // not owned
  void Run() override;

private:
  // The passes from first to last, one Step at a time; Single: a body of one statement.
  template <int Step, bool Single>
  [[gnu::always_inline]] inline void Count(std::int32_t first, std::int32_t last);
};

// for Counter = StartExpr to LimitExpr [step StepExpr]: values stay Script values.
class TfsVbForStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsVbForStmt() override;
  std::unique_ptr<TfsExpression> StartExpr;
  std::unique_ptr<TfsExpression> LimitExpr;
  std::unique_ptr<TfsExpression> StepExpr; // may be empty
  TfsCustomVariable* Counter = nullptr;    // not owned
  void Run() override;
};

// for (InitPart; Test; StepPart) body
class TfsCppForStmt : public TfsStatement {
public:
  TfsCppForStmt(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos);
  ~TfsCppForStmt() override;
  std::unique_ptr<TfsStatement> InitPart;
  std::unique_ptr<TfsExpression> Test;
  std::unique_ptr<TfsStatement> StepPart; // a plain list
  void Run() override;

private:
  template <bool Single> [[gnu::always_inline]] inline void Loop();
};

// Children: the protected statements; RecoveryPart: the except or finally part.
class TfsTryStmt : public TfsStatement {
public:
  TfsTryStmt(TfsScript* program, const AnsiString& unitName, const AnsiString& sourcePos);
  ~TfsTryStmt() override;
  bool IsTryExcept = false;
  std::unique_ptr<TfsStatement> RecoveryPart;
  void Run() override;
};

class TfsBreakStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Run() override { OwnerScript->BreakPending = true; }
};

class TfsContinueStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Run() override { OwnerScript->ContinuePending = true; }
};

class TfsExitStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  void Run() override { OwnerScript->ExitPending = true; }
};

// Stores the with-object into the hidden variable through which the body reaches its members.
class TfsWithStmt : public TfsStatement {
public:
  using TfsStatement::TfsStatement;
  ~TfsWithStmt() override;
  std::unique_ptr<TfsDesignator> WithObject;
  TfsCustomVariable* WithVar = nullptr; // not owned
  void Run() override;
};
