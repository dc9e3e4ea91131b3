#pragma once
// Expressions, set constructors and designators.
//
// An expression is an operator tree that the front end grows left to right, feeding operands and
// operator texts in source order; precedence is resolved while the tree grows. CloseTree checks
// the operand types once and marks the operator nodes whose operands are both integers (they then
// compute on 32-bit integers, wrapping) or both Booleans (and/or then short-circuit). Everything
// else uses the platform variant's operators.
//
// A designator is a chain such as a.b[c].d(e) whose steps are items of the script. Evaluating it
// calls each step in turn, passes the arguments, writes var arguments back and protects recursive
// procedure calls. Arguments are evaluated into a buffer on the machine stack, so a call
// allocates nothing of its own.
#include "script/fs_iinterpreter.h"

#include <memory>

class TfsXMLItem;
class TfsDesignator;
class TfsArrayDesignator;
class TfsSetExpression;
class TfsExpressionNode;

// ---- expressions -------------------------------------------------------------------------------

class TfsCustomExpression : public TfsCustomVariable {
public:
  TfsCustomExpression(const AnsiString& name, TfsVarType typeCode, const AnsiString& typeText);
};

// Operator kinds.
enum TfsOpKind : std::uint8_t {
  opNone = 0,
  opGreat = 1,
  opLess = 2,
  opLessEq = 3,
  opGreatEq = 4,
  opNonEq = 5,
  opEq = 6,
  opPlus = 7, // also STRCAT
  opMinus = 8,
  opOr = 9,
  opXor = 10,
  opMul = 11,
  opDivFloat = 12,
  opDivInt = 13,
  opMod = 14,
  opAnd = 15,
  opShl = 16,
  opShr = 17,
  opLeftBracket = 18,
  opRightBracket = 19,
  opNot = 20,
  opUnMinus = 21,
  opIn = 22,
  opIs = 23
};

class TfsExpression : public TfsCustomExpression {
public:
  explicit TfsExpression(TfsScript* program);
  ~TfsExpression() override;

  TfsScript* OwnerScript;
  AnsiString ExprText; // the source text (macro arguments)

  // ---- building, in source order ----
  void PushConstant(const Variant& value);
  // Takes ownership of the designator / set expression.
  void PushDesignator(TfsDesignator* designator);
  void PushSet(TfsSetExpression* set);
  // Prefix operators exactly as "(", "unminus" and "not"; binary operators in any case. An
  // unknown text adds nothing.
  void PushOperator(const AnsiString& text);
  // Removes the starting node and type-checks. Returns the "line:col" of the first operator whose
  // operand types do not fit, empty when all fit.
  AnsiString CloseTree();
  // The operator of a compound assignment the expression can be folded into (target := target op
  // rest becomes target op= rest): "+", "-", "*", "/", or " " when there is none.
  AnsiString FoldSelfAssignment(TfsDesignator* designator);
  // The root's designator (or its variable for a single-variable designator), the root itself
  // when it is a constant or a set constructor; else nullptr.
  TfsCustomVariable* LoneOperand() const;

  TfsExpressionNode* TreeRoot() const { return treeRoot_; }
  // The value without the virtual hop through the expression object.
  inline Variant Evaluate() const;
  // The value converted to Boolean (conditions of if and the loops).
  inline bool EvaluateBoolean() const;

  Variant ReadValue() override;
  // Hands the value to the designator under the root (when the expression is assignable).
  void WriteValue(const Variant& value) override;

private:
  void Attach(TfsExpressionNode* node, TfsExpressionNode* at);
  void PushOperand(TfsExpressionNode* node);
  static void MarkIntegerNodes(TfsExpressionNode* root);
  // Splits chains of many operators (a + b + c + ..., a and b and ...) into pieces that are
  // evaluated one after the other, so that evaluating them needs no deeper a stack than a short
  // expression does.
  void CutLongChains();

  TfsExpressionNode* insertPoint_;
  TfsExpressionNode* treeRoot_;
};

// A node of the tree. Nodes own their children.
class TfsExpressionNode : public TfsCustomVariable {
public:
  TfsExpressionNode();
  ~TfsExpressionNode() override;

  TfsExpressionNode* LeftChild = nullptr;
  TfsExpressionNode* RightChild = nullptr;
  TfsExpressionNode* ParentNode = nullptr;

  // Lower binds tighter; operands 0.
  virtual int BindingRank() const = 0;
  void FreeChildren() override;

  // The item whose StoredValue is this node's value, when reading it has no other effect (a
  // constant, a plain variable or parameter); nullptr otherwise. Operators read such operands in
  // place instead of through a virtual call and a copy.
  TfsCustomVariable* DirectSource() const { return directSource_; }
  // The array designator when the node reads an element of an array variable (a[i]), nullptr
  // otherwise: operators and statements read such an element in place when its index is plain.
  TfsArrayDesignator* ElementSource() const { return elementSource_; }
  // The value as a condition: the platform's conversion of ReadValue to Boolean. Comparisons and
  // the Boolean and/or answer without building a value.
  virtual bool ReadBoolean();
  // True when ReadValue always gives a 32-bit integer (the integer forms of + - * div mod, chosen
  // when the tree is closed); ReadInteger then gives that number without building a value.
  bool IntegerResult() const { return integerResult_; }
  virtual std::int32_t ReadInteger();
  // The value as a double when it is one (true, out set; slot then holds nothing of use);
  // otherwise false with the value in slot, which must be empty. Arithmetic nodes answer
  // without building a value, so float code passes its numbers in registers.
  virtual bool ReadDouble(double& out, Variant& slot);
  // ReadDouble's number when it can be had without running anything (a variable or constant
  // holding a double; + - * / of such operands); false when nothing was read.
  virtual bool QuickDouble(double& out);
  // The value in slot (which must be empty), and as a 32-bit integer in out when it is one. The
  // bitwise forms of xor, and, or answer two integers without the general operator.
  virtual bool ReadIntegerOr(std::int32_t& out, Variant& slot);

protected:
  // ReadInteger by way of the value, out of line (integer nodes whose operands are not integers).
  [[gnu::noinline]] std::int32_t IntegerOfValue();

  TfsCustomVariable* directSource_ = nullptr;
  TfsArrayDesignator* elementSource_ = nullptr;
  bool integerResult_ = false;
  friend class TfsExpression;
};

inline Variant TfsExpression::Evaluate() const {
  if (TfsCustomVariable* source = treeRoot_->DirectSource())
    return fs_runtime::CopyOf(source->StoredValue);
  return treeRoot_->ReadValue();
}

inline bool TfsExpression::EvaluateBoolean() const {
  return treeRoot_->ReadBoolean();
}

// A constant.
class TfsOperandNode : public TfsExpressionNode {
public:
  explicit TfsOperandNode(const Variant& value);
  int BindingRank() const override { return 0; }
  Variant ReadValue() override { return StoredValue; }
};

class TfsDesignatorNode : public TfsOperandNode {
public:
  explicit TfsDesignatorNode(TfsDesignator* designator);
  ~TfsDesignatorNode() override;
  std::unique_ptr<TfsDesignator> NodeDesignator;
  // The designator, or the variable it stands for when it is a single-variable designator.
  TfsCustomVariable* ValueSource;
  Variant ReadValue() override;

protected:
  // The designator when it is of the general kind (calls take this path, one hop shorter).
  TfsDesignator* generalDesignator_ = nullptr;
};

// A call of a script procedure or function: the call is made inline here, so that the other
// designator nodes keep a light ReadValue.
class TfsCallNode final : public TfsDesignatorNode {
public:
  explicit TfsCallNode(TfsDesignator* designator);
  // Whether the designator is a single step naming a script procedure.
  static bool Fits(const TfsDesignator& designator);
  Variant ReadValue() override;
};

class TfsSetNode : public TfsOperandNode {
public:
  explicit TfsSetNode(TfsSetExpression* set);
  ~TfsSetNode() override;
  std::unique_ptr<TfsSetExpression> NodeSet;
  Variant ReadValue() override;
};

class TfsOperatorNode : public TfsExpressionNode {
public:
  explicit TfsOperatorNode(TfsOpKind kind) : OpKind(kind) {}
  TfsOpKind OpKind;
  bool IntegerOperands = false;
  bool BooleanOperands = false;
  int BindingRank() const override;
  // The operator text as the factory knows it ("+", "DIV", "UNMINUS", ...).
  static TfsOperatorNode* Create(const AnsiString& text);
  // Whether the node computes on 32-bit integers with the operand types it was given.
  virtual bool ComputesIntegers() const { return false; }
};

#define FS_OPERATOR_NODE(Name)                                                                     \
  class Name : public TfsOperatorNode {                                                            \
  public:                                                                                          \
    using TfsOperatorNode::TfsOperatorNode;                                                        \
    Variant ReadValue() override;                                                                  \
  };
#define FS_CONDITION_NODE(Name)                                                                    \
  class Name : public TfsOperatorNode {                                                            \
  public:                                                                                          \
    using TfsOperatorNode::TfsOperatorNode;                                                        \
    Variant ReadValue() override;                                                                  \
    bool ReadBoolean() override;                                                                   \
  };
#define FS_INTEGER_NODE(Name)                                                                      \
  class Name : public TfsOperatorNode {                                                            \
  public:                                                                                          \
    using TfsOperatorNode::TfsOperatorNode;                                                        \
    Variant ReadValue() override;                                                                  \
    std::int32_t ReadInteger() override;                                                           \
    bool ComputesIntegers() const override { return IntegerOperands; }                             \
  };
#define FS_NUMBER_NODE(Name)                                                                       \
  class Name : public TfsOperatorNode {                                                            \
  public:                                                                                          \
    using TfsOperatorNode::TfsOperatorNode;                                                        \
    Variant ReadValue() override;                                                                  \
    std::int32_t ReadInteger() override;                                                           \
    bool ReadDouble(double& out, Variant& slot) override;                                          \
    bool QuickDouble(double& out) override;                                                        \
    bool ComputesIntegers() const override { return IntegerOperands; }                             \
  };
FS_OPERATOR_NODE(TNoneNode)
FS_CONDITION_NODE(TGreatNode)
FS_CONDITION_NODE(TLessNode)
FS_CONDITION_NODE(TLessEqNode)
FS_CONDITION_NODE(TGreatEqNode)
FS_CONDITION_NODE(TNonEqNode)
FS_CONDITION_NODE(TEqNode)
class TPlusNode : public TfsOperatorNode {
public:
  explicit TPlusNode(TfsOpKind kind) : TfsOperatorNode(kind) { roles_ |= fsrPlus; }
  Variant ReadValue() override;
  std::int32_t ReadInteger() override;
  bool ReadDouble(double& out, Variant& slot) override;
  bool QuickDouble(double& out) override;
  bool ComputesIntegers() const override { return IntegerOperands; }
};
FS_OPERATOR_NODE(TStrCatNode)
FS_NUMBER_NODE(TMinusNode)
FS_CONDITION_NODE(TOrNode)
class TXorNode : public TfsOperatorNode {
public:
  explicit TXorNode(TfsOpKind kind) : TfsOperatorNode(kind) { roles_ |= fsrIntegerOr; }
  Variant ReadValue() override;
  bool ReadIntegerOr(std::int32_t& out, Variant& slot) override;
};
FS_NUMBER_NODE(TMulNode)
class TDivFloatNode : public TfsOperatorNode {
public:
  using TfsOperatorNode::TfsOperatorNode;
  Variant ReadValue() override;
  bool ReadDouble(double& out, Variant& slot) override;
  bool QuickDouble(double& out) override;
};
FS_INTEGER_NODE(TDivIntNode)
FS_INTEGER_NODE(TModNode)
FS_CONDITION_NODE(TAndNode)
FS_OPERATOR_NODE(TShlNode)
FS_OPERATOR_NODE(TShrNode)
FS_OPERATOR_NODE(TLeftBracketNode)
FS_OPERATOR_NODE(TRightBracketNode)
FS_CONDITION_NODE(TNotNode)
FS_OPERATOR_NODE(TUnMinusNode)
FS_OPERATOR_NODE(TInNode)
FS_OPERATOR_NODE(TIsNode)
#undef FS_OPERATOR_NODE
#undef FS_CONDITION_NODE
#undef FS_INTEGER_NODE
#undef FS_NUMBER_NODE

// ---- set constructors and case labels ----------------------------------------------------------

// Children: element expressions in source order; a range a..b is a, an empty entry (nullptr), b.
class TfsSetExpression : public TfsCustomVariable {
public:
  TfsSetExpression();
  void AddElement(TfsCustomExpression* element) { AddChild(element); }
  // The marker between the bounds of a range.
  void AddRangeMarker() { AddChild(nullptr); }
  // Single elements by equality, ranges by lower <= value <= upper (platform comparison).
  bool Contains(const Variant& value);
  // A variant array 0 .. child count - 1 with each element's value and Null for each marker.
  Variant ReadValue() override;

private:
  TfsCustomVariable* ElementAt(int index) const {
    return static_cast<TfsCustomVariable*>(Child(index));
  }
};

// ---- designators -------------------------------------------------------------------------------

// One step of a designator. Children: the argument expressions.
class TfsDesignatorItem : public TfsItemList {
public:
  TfsDesignatorItem(TfsCustomVariable* stepItem, const AnsiString& pos)
      : StepItem(stepItem), PosText(pos) {}
  TfsCustomVariable* StepItem; // not owned
  AnsiString PosText;
  void AddArgument(TfsCustomExpression* argument) { AddChild(argument); }
  int ArgumentCount() const { return ChildCount(); }
  TfsCustomExpression* Argument(int index) const {
    return static_cast<TfsCustomExpression*>(Child(index));
  }
};

// What a Variant value is to the steps after it: a late-bound designator is built for the kinds of
// the values it looked at, and built again for values of another kind.
enum class TfsValueKind : std::uint8_t {
  Unusable = 0, // Null, Empty, or a number that is no live object
  String,
  Automation,
  Array,
  Object
};

struct TfsLateKey {
  TfsCustomVariable* item = nullptr; // the variable or parameter whose value was looked at
  TfsValueKind kind = TfsValueKind::Unusable;
  TClass objectClass = nullptr; // Object: the class whose members the steps are

  static TfsLateKey Of(TfsCustomVariable* item, const Variant& value);
  // The value a run-time build sees: a variable's, or a parameter's as its caller passed it.
  static bool CurrentValue(TfsCustomVariable* item, Variant& value);
  bool Matches() const;
};

// How a finished designator reaches its value.
enum TfsAccessKind : std::uint8_t {
  akGeneral = 0,
  akVariable = 1,  // a single variable
  akCharacter = 2, // a character of a string variable
  akElement = 3    // an element of an array variable
};

class TfsDesignator : public TfsCustomVariable {
public:
  explicit TfsDesignator(TfsScript* program);
  ~TfsDesignator() override;

  TfsAccessKind AccessKind = akGeneral;
  TfsScript* OwnerScript;
  // akCharacter: the index expression; akElement: the array variable's element helper.
  TfsCustomVariable* ElementAccess = nullptr; // not owned
  // akElement: the step holding the index expressions.
  TfsDesignatorItem* IndexList = nullptr; // not owned
  // A syntax subtree built at run time (late binding), once for each kind of value it meets.
  std::unique_ptr<TfsXMLItem> DeferredTree;
  // A run-time build: the kinds of the values it was built for.
  std::vector<TfsLateKey> LateKeys;

  // ---- building ----
  TfsDesignatorItem* AddStep(TfsCustomVariable* stepItem, const AnsiString& pos);
  int StepCount() const { return ChildCount(); }
  TfsDesignatorItem* Step(int index) const { return static_cast<TfsDesignatorItem*>(Child(index)); }
  TfsDesignatorItem* LastStep() const { return StepCount() ? Step(StepCount() - 1) : nullptr; }
  // Type, read-only flag and access kind from the steps (called when all steps are added).
  void ResolveKind();
  // Takes over the other designator's steps, kind fields, type and read-only flag, leaving the
  // other empty.
  void TakeOver(TfsDesignator& other);

  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;
  // ReadValue of the general kind, without the virtual hop.
  Variant ReadGeneral() {
    if (CallsProcedure()) return CallProcedure();
    return Evaluate(nullptr);
  }

protected:
  // The build of the deferred tree for the values' current kinds, made on first need.
  TfsDesignator* LateDesignator();

private:
  struct StepPlan;
  std::vector<std::unique_ptr<TfsDesignator>> lateBuilds_;
  TfsDesignator* lastLate_ = nullptr;
  Variant Evaluate(const Variant* assigned);
  Variant CallProcedure();
  // CallProcedure's body, inline where a call is the common case.
  [[gnu::always_inline]] inline Variant RunProcedureCall();
  bool CallsProcedure() const { return procedureCall_ && prepared_ && !DeferredTree; }
  friend class TfsCallNode;
  void Prepare();
  std::vector<StepPlan> plans_;
  bool prepared_ = false;
  // One step calling a script procedure with plain arguments (the recursion path).
  bool procedureCall_ = false;
};

// A single variable: reads and writes go straight to it.
class TfsVariableDesignator : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;
};

// s[i] on a string variable.
class TfsStringDesignator : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;
};

// a[i, j] on an array variable.
class TfsArrayDesignator : public TfsDesignator {
public:
  using TfsDesignator::TfsDesignator;
  Variant ReadValue() override;
  void WriteValue(const Variant& value) override;

  // The short paths of a one-dimensional array with one index that is a variable or constant
  // holding an integer (reading it runs nothing), within the bounds: what ReadValue and
  // WriteValue would do, without a call. They serve once the designator has taken its general
  // path (which prepares it); until then, and whenever the conditions do not hold, they do
  // nothing and answer nullptr / false.
  // The element that ReadValue would copy.
  [[gnu::always_inline]] inline const Variant* QuickElement() const;
  // Stores value (already read, so that the store sees no later change of it) as WriteValue
  // would when it needs no conversion.
  [[gnu::always_inline]] inline bool QuickStore(Variant&& value);

private:
  // The element at index of a one-dimensional array, nullptr when it is out of bounds or the
  // value is no such array.
  [[gnu::always_inline]] inline const Variant* ElementAt(std::int32_t index) const;
  // The element at index that value would be stored into as it is: nullptr when the array is
  // write-locked, not one-dimensional, the index out of bounds or the value needs a conversion.
  // Unshares the array first.
  [[gnu::always_inline]] inline Variant* StoreSlotAt(std::int32_t index, const Variant& value);
  // The index of the short paths, when it is a plain integer.
  [[gnu::always_inline]] bool PlainIndex(std::int32_t& index) const {
    if (!oneIndex_) return false;
    const TfsCustomVariable* source = indexRoots_[0]->DirectSource();
    if (source == nullptr || !source->StoredValue.IsInteger()) return false;
    index = source->StoredValue.RawInteger();
    return true;
  }

  void StoreIndexes();
  // The common case, an array variable with its own element helper indexed by as many
  // expressions as it has dimensions, is served here without going through the helper's
  // parameters (with the helper's results).
  bool PrepareDirect();
  // The indexes as integers: a single index that is an integer variable, constant or integer
  // expression is read inline, everything else out of line.
  [[gnu::always_inline]] int ReadIndexes(std::int32_t (&indexes)[3]);
  [[gnu::noinline]] int ReadSeveralIndexes(std::int32_t (&indexes)[3]);
  // The element at the indexes by the general rules (several dimensions, a conversion to the
  // element type, an index out of range).
  [[gnu::noinline]] Variant ReadElement(const std::int32_t (&indexes)[3]);
  [[gnu::noinline]] void WriteElement(const std::int32_t (&indexes)[3], const Variant& value);
  // ReadValue and WriteValue beyond their quick path (which the first call always takes).
  [[gnu::noinline]] Variant ReadGeneralElement();
  [[gnu::noinline]] void WriteGeneralElement(const Variant& value);

  bool checked_ = false;
  bool direct_ = false;
  bool oneIndex_ = false;     // direct_ with a single index (never with a deferred tree)
  bool textElements_ = false; // an array of String or Char: other values are stored as text
  int helperParams_ = 0;
  TfsExpressionNode* indexRoots_[3] = {};
};

inline const Variant* TfsArrayDesignator::ElementAt(std::int32_t index) const {
  const Variant& array = LinkedItem->StoredValue;
  if (!array.IsArray()) return nullptr;
  const VariantArray& body = array.ArrayData();
  if (body.Bounds.size() != 1) return nullptr;
  const std::int64_t relative = std::int64_t{index} - body.Bounds[0].LowBound;
  if (relative < 0 || relative >= body.Bounds[0].ElementCount) return nullptr;
  return &body.Items[static_cast<std::size_t>(relative)];
}

inline Variant* TfsArrayDesignator::StoreSlotAt(std::int32_t index, const Variant& value) {
  if (LinkedItem->WriteLocked || !LinkedItem->StoredValue.IsArray()) return nullptr;
  VariantArray& body = LinkedItem->StoredValue.MutableArrayData();
  if (body.Bounds.size() != 1 ||
      (body.ElementType != varVariant && value.Type() != body.ElementType) ||
      (textElements_ && value.Type() != varString))
    return nullptr;
  const std::int64_t relative = std::int64_t{index} - body.Bounds[0].LowBound;
  if (relative < 0 || relative >= body.Bounds[0].ElementCount) return nullptr;
  return &body.Items[static_cast<std::size_t>(relative)];
}

inline const Variant* TfsArrayDesignator::QuickElement() const {
  std::int32_t index;
  return PlainIndex(index) ? ElementAt(index) : nullptr;
}

inline bool TfsArrayDesignator::QuickStore(Variant&& value) {
  std::int32_t index;
  if (!PlainIndex(index)) return false;
  Variant* slot = StoreSlotAt(index, value);
  if (slot == nullptr) return false;
  fs_runtime::StoreValue(*slot, std::move(value));
  return true;
}
