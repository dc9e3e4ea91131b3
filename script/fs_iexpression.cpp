#include "script/fs_iexpression.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/VariantKinds.h"
#include "script/fs_iclasses.h"
#include "script/fs_iilparser.h"
#include "script/fs_istatements.h"
#include "script/fs_itypes.h"
#include "script/fs_xml.h"

#include <algorithm>
#include <new>
#include <typeinfo>

using fs_runtime::ToBoolean;
using fs_runtime::ToInteger;

namespace {

// -1, 0 or 1 by the platform's comparison, with the common kinds inline.
inline int Compare(const Variant& l, const Variant& r) {
  if (l.IsInteger() && r.IsInteger())
    return (l.RawInteger() > r.RawInteger()) - (l.RawInteger() < r.RawInteger());
  if (l.IsDouble() && r.IsDouble() && l.RawDouble() == l.RawDouble() &&
      r.RawDouble() == r.RawDouble())
    return (l.RawDouble() > r.RawDouble()) - (l.RawDouble() < r.RawDouble());
  if (l.Type() == varString && r.Type() == varString) {
    // Byte-wise and case-sensitive: char_traits<char> compares as unsigned bytes.
    const int c = l.RawString().compare(r.RawString());
    return (c > 0) - (c < 0);
  }
  return VarCompareValue(l, r);
}

using fs_runtime::AddValues;
using fs_runtime::DivideValues;
using fs_runtime::JoinTexts;
using fs_runtime::MultiplyValues;
using fs_runtime::SubtractValues;

[[gnu::always_inline]] inline Variant ReadNode(TfsExpressionNode* node) {
  if (TfsCustomVariable* source = node->DirectSource())
    return fs_runtime::CopyOf(source->StoredValue);
  if (node->IntegerResult()) return Variant(node->ReadInteger());
  if (TfsArrayDesignator* element = node->ElementSource())
    if (const Variant* item = element->QuickElement()) return fs_runtime::CopyOf(*item);
  return node->ReadValue();
}

// 32-bit integer arithmetic of the integer paths: sums and products wrap around.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
[[noreturn, gnu::cold, gnu::noinline]] void RaiseIntegerDivision(std::int32_t r) {
  if (r == 0) throw EDivByZero(SDivByZero());
  // The processor traps on the one quotient that does not fit.
  throw EIntOverflow(SIntOverflow());
}
inline void CheckIntegerDivision(std::int32_t l, std::int32_t r) {
  if (r == 0 || (r == -1 && l == INT32_MIN)) [[unlikely]]
    RaiseIntegerDivision(r);
}

// A value slot that is built only on the slow paths: the integer paths pay neither for building
// nor for destroying a value.
class LazyValue {
public:
  LazyValue() = default;
  LazyValue(const LazyValue&) = delete;
  LazyValue& operator=(const LazyValue&) = delete;
  [[gnu::always_inline]] ~LazyValue() {
    if (live_) Get().~Variant();
  }
  bool Live() const { return live_; }
  Variant& Get() { return *std::launder(reinterpret_cast<Variant*>(raw_)); }
  // Only while not live.
  [[gnu::always_inline]] void Set(const Variant& value) {
    new (raw_) Variant(value);
    live_ = true;
  }
  [[gnu::always_inline]] void Set(Variant&& value) {
    new (raw_) Variant(std::move(value));
    live_ = true;
  }

private:
  alignas(Variant) unsigned char raw_[sizeof(Variant)];
  bool live_ = false;
};

// Both operands of a binary node, the left one first. The value of a constant, variable or
// parameter is used in place when nothing evaluated after it can change it.
class OperandPair {
public:
  [[gnu::always_inline]] OperandPair(TfsExpressionNode* left, TfsExpressionNode* right) {
    TfsCustomVariable* leftSource = left->DirectSource();
    TfsCustomVariable* rightSource = right->DirectSource();
    if (leftSource && rightSource) {
      l = &leftSource->StoredValue;
      r = &rightSource->StoredValue;
      return;
    }
    if (leftSource)
      leftCopy_.Set(leftSource->StoredValue);
    else
      leftCopy_.Set(left->ReadValue());
    l = &leftCopy_.Get();
    if (rightSource) {
      r = &rightSource->StoredValue;
    } else {
      rightCopy_.Set(right->ReadValue());
      r = &rightCopy_.Get();
    }
  }
  [[gnu::always_inline]] ~OperandPair() {}
  const Variant* l;
  const Variant* r;

private:
  LazyValue leftCopy_;
  LazyValue rightCopy_;
};

// The operand's value when it is a 32-bit integer, without building a value for integer nodes
// and without a copy for variables; otherwise false with the value in slot (not yet live).
[[gnu::always_inline]] inline bool ReadIntOperand(TfsExpressionNode* node, std::int32_t& out,
                                                  LazyValue& slot) {
  if (node->IntegerResult()) {
    out = node->ReadInteger();
    return true;
  }
  if (TfsCustomVariable* source = node->DirectSource()) {
    if (source->StoredValue.IsInteger()) {
      out = source->StoredValue.RawInteger();
      return true;
    }
    slot.Set(source->StoredValue);
    return false;
  }
  if (TfsArrayDesignator* element = node->ElementSource()) {
    if (const Variant* item = element->QuickElement()) {
      if (item->IsInteger()) {
        out = item->RawInteger();
        return true;
      }
      slot.Set(*item);
      return false;
    }
  }
  if (node->HasRole(fsrIntegerOr)) {
    slot.Set(Variant());
    return node->ReadIntegerOr(out, slot.Get());
  }
  // An integer value (a function's result) is taken without keeping the value.
  Variant value = node->ReadValue();
  if (value.IsInteger()) {
    out = value.RawInteger();
    return true;
  }
  slot.Set(std::move(value));
  return false;
}

// Both operands of a binary node, the left one first, as integers when both are; Left() and
// Right() give them as values for the general operators.
class IntegerPair {
public:
  [[gnu::always_inline]] IntegerPair(TfsExpressionNode* left, TfsExpressionNode* right) {
    leftIsInteger_ = ReadIntOperand(left, a, leftValue_);
    rightIsInteger_ = ReadIntOperand(right, b, rightValue_);
  }
  // The left operand already read as an integer.
  [[gnu::always_inline]] IntegerPair(std::int32_t left, TfsExpressionNode* right) : a(left) {
    leftIsInteger_ = true;
    rightIsInteger_ = ReadIntOperand(right, b, rightValue_);
  }
  [[gnu::always_inline]] ~IntegerPair() {}
  bool Integers() const { return leftIsInteger_ && rightIsInteger_; }
  // The conversions of the integer operators, in the order given.
  std::int32_t LeftInteger() { return leftIsInteger_ ? a : ToInteger(leftValue_.Get()); }
  std::int32_t RightInteger() { return rightIsInteger_ ? b : ToInteger(rightValue_.Get()); }
  const Variant& Left() {
    if (!leftValue_.Live()) leftValue_.Set(Variant(a));
    return leftValue_.Get();
  }
  const Variant& Right() {
    if (!rightValue_.Live()) rightValue_.Set(Variant(b));
    return rightValue_.Get();
  }
  std::int32_t a = 0;
  std::int32_t b = 0;

private:
  bool leftIsInteger_;
  bool rightIsInteger_;
  LazyValue leftValue_;
  LazyValue rightValue_;
};

// Where the operand's value lies when reading it runs nothing (a variable, a parameter, a
// constant, an element with a plain index); nullptr otherwise.
[[gnu::always_inline]] inline const Variant* InPlaceValue(const TfsExpressionNode& node) {
  if (const TfsCustomVariable* source = node.DirectSource()) return &source->StoredValue;
  if (const TfsArrayDesignator* element = node.ElementSource()) return element->QuickElement();
  return nullptr;
}

// The operand as a 32-bit integer when that takes no general value: an integer node, or a
// variable, parameter, constant or element with a plain index holding an integer. False when
// nothing was read.
[[gnu::always_inline]] inline bool QuickInteger(TfsExpressionNode* node, std::int32_t& out) {
  if (node->IntegerResult()) {
    out = node->ReadInteger();
    return true;
  }
  const TfsCustomVariable* source = node->DirectSource();
  if (source != nullptr) {
    if (!source->StoredValue.IsInteger()) return false;
    out = source->StoredValue.RawInteger();
    return true;
  }
  // An element whose index is a plain integer: reading it runs nothing either.
  const TfsArrayDesignator* element = node->ElementSource();
  if (element == nullptr) return false;
  const Variant* item = element->QuickElement();
  if (item == nullptr || !item->IsInteger()) return false;
  out = item->RawInteger();
  return true;
}

// The rest of a binary node with integer operands when an operand needs the general path: the
// left one already read as a number (leftRead), or neither read yet.
template <class Slow>
[[gnu::always_inline]] inline auto IntegerSlowPath(TfsExpressionNode* left, bool leftRead,
                                                   std::int32_t a, TfsExpressionNode* right,
                                                   Slow slow) {
  if (leftRead) {
    IntegerPair v(a, right);
    return slow(v);
  }
  IntegerPair v(left, right);
  return slow(v);
}

// A binary node with integer operands: fast(a, b) when both operands are quick integers, else
// slow(pair) with the operands read in order as values.
template <class Fast, class Slow>
[[gnu::always_inline]] inline auto
IntegerOperation(TfsExpressionNode* left, TfsExpressionNode* right, Fast fast, Slow slow) {
  // Two variables or constants holding integers first: that path needs no frame of its own.
  const TfsCustomVariable* leftSource = left->DirectSource();
  const TfsCustomVariable* rightSource = right->DirectSource();
  if (leftSource != nullptr && rightSource != nullptr && leftSource->StoredValue.IsInteger() &&
      rightSource->StoredValue.IsInteger()) [[likely]]
    return fast(leftSource->StoredValue.RawInteger(), rightSource->StoredValue.RawInteger());
  std::int32_t a, b;
  if (QuickInteger(left, a)) {
    if (QuickInteger(right, b)) return fast(a, b);
    return IntegerSlowPath(left, true, a, right, slow);
  }
  return IntegerSlowPath(left, false, 0, right, slow);
}

inline Variant ValueOf(TfsExpressionNode* node) {
  return node ? ReadNode(node) : Null();
}

// A buffer for argument values on the machine stack; only calls with many arguments use the heap.
class ValueBuffer {
public:
  explicit ValueBuffer(int count) : count_(count) {
    if (count > kSmall) {
      heap_ = std::make_unique<Variant[]>(static_cast<std::size_t>(count));
      data_ = heap_.get();
    } else {
      data_ = reinterpret_cast<Variant*>(raw_);
      for (int i = 0; i < count; ++i)
        new (&data_[i]) Variant();
    }
  }
  ValueBuffer(const ValueBuffer&) = delete;
  ValueBuffer& operator=(const ValueBuffer&) = delete;
  ~ValueBuffer() {
    if (!heap_)
      for (int i = 0; i < count_; ++i)
        data_[i].~Variant();
  }
  Variant& operator[](int index) { return data_[index]; }

private:
  static constexpr int kSmall = 4;
  int count_;
  Variant* data_;
  alignas(Variant) unsigned char raw_[kSmall * sizeof(Variant)];
  std::unique_ptr<Variant[]> heap_;
};

// The arguments of a call with a few parameters, read one after the other and then moved into
// the parameters in order: neither filled with empty values first nor emptied afterwards.
class ArgumentSlots {
public:
  static constexpr int kCount = 4;
  ArgumentSlots() = default;
  ArgumentSlots(const ArgumentSlots&) = delete;
  ArgumentSlots& operator=(const ArgumentSlots&) = delete;
  // An error on the way leaves the values not yet moved; they are released here.
  ~ArgumentSlots() {
    for (int i = moved_; i < filled_; ++i)
      Slot(i).~Variant();
  }
  [[gnu::always_inline]] void Add(Variant&& value) {
    new (raw_[filled_]) Variant(std::move(value));
    ++filled_;
  }
  // The slots move out in the order they were filled.
  [[gnu::always_inline]] void MoveInto(int index, Variant& target) {
    fs_runtime::StoreValue(target, std::move(Slot(index)));
    moved_ = index + 1;
  }

private:
  Variant& Slot(int index) { return *std::launder(reinterpret_cast<Variant*>(raw_[index])); }
  alignas(Variant) unsigned char raw_[kCount][sizeof(Variant)];
  int filled_ = 0;
  int moved_ = 0;
};

// The node when it is a "+" node: a dynamic_cast compares type names on every evaluation.
inline TPlusNode* AsPlusNode(TfsExpressionNode* node) {
  return node != nullptr && node->HasRole(fsrPlus) ? static_cast<TPlusNode*>(node) : nullptr;
}

bool IsComparison(TfsOpKind kind) {
  return kind >= opGreat && kind <= opEq;
}

} // namespace

// ---- TfsCustomExpression and TfsExpression -----------------------------------------------------
TfsCustomExpression::TfsCustomExpression(const AnsiString& name, TfsVarType typeCode,
                                         const AnsiString& typeText)
    : TfsCustomVariable(name, typeCode, typeText) {
  roles_ |= fsrExpression;
}

TfsExpression::TfsExpression(TfsScript* program)
    : TfsCustomExpression(AnsiString(), fvtVariant, AnsiString()), OwnerScript(program) {
  treeRoot_ = insertPoint_ = new TNoneNode(opNone);
}

TfsExpression::~TfsExpression() {
  delete treeRoot_;
}

void TfsExpression::Attach(TfsExpressionNode* node, TfsExpressionNode* at) {
  node->ParentNode = at;
  if (at->LeftChild == nullptr) {
    at->LeftChild = node;
  } else {
    // A malformed operand sequence replaces the right operand instead of losing track of it.
    delete at->RightChild;
    at->RightChild = node;
  }
}

void TfsExpression::PushOperand(TfsExpressionNode* node) {
  node->PosText = PosText;
  Attach(node, insertPoint_);
  insertPoint_ = node;
}

void TfsExpression::PushConstant(const Variant& value) {
  PushOperand(new TfsOperandNode(value));
}

void TfsExpression::PushDesignator(TfsDesignator* designator) {
  PushOperand(TfsCallNode::Fits(*designator) ? new TfsCallNode(designator)
                                             : new TfsDesignatorNode(designator));
}

void TfsExpression::PushSet(TfsSetExpression* set) {
  PushOperand(new TfsSetNode(set));
}

void TfsExpression::PushOperator(const AnsiString& text) {
  if (text == "(" || text == "not" || text == "unminus") {
    TfsOperatorNode* node = TfsOperatorNode::Create(text);
    node->PosText = PosText;
    Attach(node, insertPoint_);
    insertPoint_ = node;
    return;
  }
  if (text == ")") {
    // Climb to the nearest "(" (or the root) and replace it by its contents.
    const int closeRank = 5;
    TfsExpressionNode* node = insertPoint_;
    while (node != nullptr && closeRank >= node->BindingRank())
      node = node->ParentNode;
    auto* bracket = dynamic_cast<TfsOperatorNode*>(node);
    if (bracket == nullptr || bracket->OpKind != opLeftBracket) return;
    TfsExpressionNode* parent = bracket->ParentNode;
    TfsExpressionNode* inner = bracket->LeftChild;
    bracket->LeftChild = nullptr;
    if (parent->LeftChild == bracket)
      parent->LeftChild = inner;
    else
      parent->RightChild = inner;
    if (inner) inner->ParentNode = parent;
    delete bracket;
    insertPoint_ = inner ? inner : parent;
    return;
  }
  TfsOperatorNode* op = TfsOperatorNode::Create(text);
  if (op == nullptr) return;
  op->PosText = PosText;
  if (insertPoint_ == treeRoot_) {
    Attach(op, treeRoot_);
    insertPoint_ = op;
    return;
  }
  TfsExpressionNode* current = insertPoint_;
  TfsExpressionNode* taken = nullptr;
  auto* currentOp = dynamic_cast<TfsOperatorNode*>(current);
  if (currentOp == nullptr || currentOp->OpKind != opLeftBracket) {
    taken = current;
    current = current->ParentNode;
  }
  const int rank = op->BindingRank();
  // Equal priorities associate to the left.
  while (current->ParentNode != nullptr && rank >= current->BindingRank()) {
    taken = current;
    current = current->ParentNode;
  }
  if (taken) {
    if (current->LeftChild == taken)
      current->LeftChild = nullptr;
    else if (current->RightChild == taken)
      current->RightChild = nullptr;
  }
  // Attach fills the left slot first: move a remaining right operand to the left when needed.
  if (current->LeftChild == nullptr && current->RightChild != nullptr) {
    current->LeftChild = current->RightChild;
    current->RightChild = nullptr;
  }
  Attach(op, current);
  if (taken) Attach(taken, op);
  insertPoint_ = op;
}

namespace {
struct CheckedType {
  TfsVarType code;
  AnsiString name;
};

class TypeChecker {
public:
  explicit TypeChecker(const TfsScript* script) : script_(script) {}
  AnsiString errorPos;

  // The order of a recursive walk (an operator's missing operands, its left operand, its right
  // operand, then whether they fit), but with a stack of its own: a chain of many thousand
  // operators is as deep as it is long.
  CheckedType Check(TfsExpressionNode* root) {
    struct Frame {
      TfsOperatorNode* op;
      int stage; // 0: left operand next, 1: right operand next, 2: both checked
      CheckedType left;
    };
    std::vector<Frame> stack;
    CheckedType result;
    // An operand's type goes to result at once (true); an operator is put on the stack (false).
    auto enter = [&](TfsExpressionNode* node) {
      if (node == nullptr) {
        result = {fvtVariant, AnsiString()};
        return true;
      }
      if (node->BindingRank() == 0) {
        result = {node->TypeCode, node->TypeText};
        return true;
      }
      auto* op = static_cast<TfsOperatorNode*>(node);
      if (MissesOperand(*op) && errorPos.empty())
        // An operator without its operands cannot run; report it like a misfit.
        errorPos = op->PosText.empty() ? AnsiString("1:1") : op->PosText;
      stack.push_back({op, 0, {}});
      return false;
    };
    enter(root);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.stage == 0) {
        frame.stage = 1;
        if (!enter(frame.op->LeftChild)) continue;
      }
      if (stack.back().stage == 1) {
        stack.back().stage = 2;
        stack.back().left = std::move(result);
        if (!enter(stack.back().op->RightChild)) continue;
      }
      Frame done = std::move(stack.back());
      stack.pop_back();
      result = Combine(*done.op, done.left, result);
    }
    return result;
  }

private:
  static bool MissesOperand(const TfsOperatorNode& op) {
    switch (op.OpKind) {
    case opNone:
    case opLeftBracket:
    case opRightBracket:
      return false;
    case opNot:
    case opUnMinus:
      return op.LeftChild == nullptr;
    default:
      return op.LeftChild == nullptr || op.RightChild == nullptr;
    }
  }
  // The type of an operator's value from its operands' types.
  CheckedType Combine(TfsOperatorNode& op, const CheckedType& left, const CheckedType& right) {
    op.IntegerOperands = left.code == fvtInt && right.code == fvtInt;
    op.BooleanOperands = left.code == fvtBool && right.code == fvtBool;
    if (!Fits(op.OpKind, left, right)) {
      if (errorPos.empty()) errorPos = op.PosText;
      op.TypeCode = left.code;
      op.TypeText = left.name;
      return left;
    }
    CheckedType result = left;
    const bool mixed = (left.code == fvtInt && right.code == fvtFloat) ||
                       (left.code == fvtFloat && right.code == fvtInt);
    if (mixed) result = {fvtFloat, AnsiString()};
    if (left.code == fvtInt && right.code == fvtInt && op.OpKind == opDivFloat)
      result = {fvtFloat, AnsiString()};
    if (IsComparison(op.OpKind) || op.OpKind == opIn || op.OpKind == opIs)
      result = {fvtBool, AnsiString()};
    if (result.name.size() > 32) result.name.resize(32);
    op.TypeCode = result.code;
    op.TypeText = result.name;
    return result;
  }
  bool Fits(TfsOpKind kind, const CheckedType& left, const CheckedType& right) const {
    if (kind == opIs && left.code == fvtClass && right.code == fvtClass) return true;
    if (!TypeCodesCompatible(left.code, left.name, right.code, right.name, script_)) return false;
    switch (left.code) {
    case fvtBool:
      return kind == opNonEq || kind == opEq || kind == opOr || kind == opXor || kind == opAnd ||
             kind == opNot;
    case fvtChar:
    case fvtString:
      return IsComparison(kind) || kind == opPlus || kind == opIn;
    case fvtClass:
    case fvtArray:
      return kind == opNonEq || kind == opEq;
    default:
      return true;
    }
  }
  const TfsScript* script_;
};
} // namespace

void TfsExpression::MarkIntegerNodes(TfsExpressionNode* root) {
  std::vector<TfsExpressionNode*> pending{root};
  while (!pending.empty()) {
    TfsExpressionNode* node = pending.back();
    pending.pop_back();
    if (node == nullptr || node->BindingRank() == 0) continue;
    node->integerResult_ = static_cast<TfsOperatorNode*>(node)->ComputesIntegers();
    pending.push_back(node->LeftChild);
    pending.push_back(node->RightChild);
  }
}

namespace {

// The longest run of a chain that is evaluated by recursion: deep enough that ordinary
// expressions never meet a cut, shallow enough that nested chains stay far from any stack's end.
constexpr std::size_t kChainPiece = 32;

// Whether an operator reads its left operand before anything else (all but the array form of
// "in", which reads the array first): a chain through such left operands can be evaluated from
// its bottom up, a piece at a time.
bool ReadsLeftFirst(const TfsExpressionNode* node) {
  if (node == nullptr || node->BindingRank() == 0) return false;
  return static_cast<const TfsOperatorNode*>(node)->OpKind != opIn;
}

// A cut in a long chain: the value of the piece below, computed beforehand by the chain's head
// and taken by the piece above as its first act.
class TChainCut final : public TfsExpressionNode {
public:
  explicit TChainCut(TfsExpressionNode* below) {
    LeftChild = below;
    below->ParentNode = this;
    TypeCode = below->TypeCode;
    TypeText = below->TypeText;
    PosText = below->PosText;
  }
  int BindingRank() const override { return 0; }
  void Fill() {
    Variant value = ReadNode(LeftChild);
    fs_runtime::StoreValue(slot_, std::move(value));
  }
  Variant ReadValue() override { return std::move(slot_); }

private:
  Variant slot_;
};

// The head of a long chain such as 1 + 1 + ... + 1 (a tree as deep as the chain is long): it
// fills the chain's cuts from the bottom up, each with a piece of at most kChainPiece operators,
// and then evaluates the top piece. The operands are read in the same order as without cuts, and
// a cut is filled before the piece that reads it runs, also when an operand calls the function
// that holds this expression again.
class TChainHead final : public TfsExpressionNode {
public:
  TChainHead(TfsExpressionNode* top, std::vector<TChainCut*> cuts) : cuts_(std::move(cuts)) {
    ParentNode = top->ParentNode;
    LeftChild = top;
    top->ParentNode = this;
    TypeCode = top->TypeCode;
    TypeText = top->TypeText;
    PosText = top->PosText;
    integerResult_ = top->IntegerResult();
  }
  int BindingRank() const override { return LeftChild->BindingRank(); }
  Variant ReadValue() override {
    FillCuts();
    return ReadNode(LeftChild);
  }
  bool ReadBoolean() override {
    FillCuts();
    return LeftChild->ReadBoolean();
  }
  std::int32_t ReadInteger() override {
    FillCuts();
    return LeftChild->ReadInteger();
  }
  bool ReadDouble(double& out, Variant& slot) override {
    FillCuts();
    return LeftChild->ReadDouble(out, slot);
  }

private:
  void FillCuts() {
    for (TChainCut* cut : cuts_)
      cut->Fill();
  }
  std::vector<TChainCut*> cuts_; // bottom first; owned by the tree
};

} // namespace

void TfsExpression::CutLongChains() {
  // Slots (the root, or a child pointer) whose subtree is still to be looked at.
  std::vector<TfsExpressionNode**> pending{&treeRoot_};
  std::vector<TfsExpressionNode*> chain;
  while (!pending.empty()) {
    TfsExpressionNode** slot = pending.back();
    pending.pop_back();
    TfsExpressionNode* top = *slot;
    if (top == nullptr) continue;
    chain.clear();
    TfsExpressionNode* node = top;
    while (ReadsLeftFirst(node)) {
      chain.push_back(node);
      pending.push_back(&node->RightChild);
      node = node->LeftChild;
    }
    // The chain ends at an operand or at an operator whose operands begin chains of their own.
    if (node != nullptr && node->BindingRank() != 0) {
      pending.push_back(&node->LeftChild);
      pending.push_back(&node->RightChild);
    }
    if (chain.size() <= kChainPiece) continue;
    std::vector<TChainCut*> cuts;
    for (std::size_t above = chain.size() - 1 - kChainPiece;; above -= kChainPiece) {
      auto* cut = new TChainCut(chain[above]->LeftChild);
      chain[above]->LeftChild = cut;
      cut->ParentNode = chain[above];
      cuts.push_back(cut);
      if (above < kChainPiece) break;
    }
    *slot = new TChainHead(top, std::move(cuts));
  }
}

AnsiString TfsExpression::CloseTree() {
  // Remove the starting node unless the expression is empty or malformed around it.
  if (treeRoot_->LeftChild != nullptr && treeRoot_->RightChild == nullptr) {
    TfsExpressionNode* root = treeRoot_->LeftChild;
    treeRoot_->LeftChild = nullptr;
    delete treeRoot_;
    treeRoot_ = root;
    root->ParentNode = nullptr;
    insertPoint_ = root;
  }
  TypeChecker checker(OwnerScript);
  CheckedType type = checker.Check(treeRoot_);
  MarkIntegerNodes(treeRoot_);
  CutLongChains();
  TypeCode = type.code;
  TypeText = type.name;
  WriteLocked = true;
  if (auto* node = dynamic_cast<TfsDesignatorNode*>(treeRoot_))
    WriteLocked = node->NodeDesignator == nullptr || node->NodeDesignator->WriteLocked;
  return checker.errorPos;
}

namespace {
bool IsSameVariable(TfsExpressionNode* node, TfsCustomVariable* variable) {
  auto* designatorNode = dynamic_cast<TfsDesignatorNode*>(node);
  if (designatorNode == nullptr) return false;
  auto* single = dynamic_cast<TfsVariableDesignator*>(designatorNode->NodeDesignator.get());
  return single != nullptr && single->LinkedItem == variable;
}
} // namespace

AnsiString TfsExpression::FoldSelfAssignment(TfsDesignator* designator) {
  auto* target = dynamic_cast<TfsVariableDesignator*>(designator);
  auto* root = dynamic_cast<TfsOperatorNode*>(treeRoot_);
  if (target == nullptr || target->LinkedItem == nullptr || root == nullptr) return " ";
  const char* text;
  switch (root->OpKind) {
  case opPlus:
    text = "+";
    break;
  case opMinus:
    text = "-";
    break;
  case opMul:
    text = "*";
    break;
  case opDivFloat:
    text = "/";
    break;
  default:
    return " ";
  }
  TfsCustomVariable* variable = target->LinkedItem;
  auto promote = [&](TfsExpressionNode*& keep) {
    TfsExpressionNode* newRoot = keep;
    keep = nullptr;
    delete root;
    treeRoot_ = newRoot;
    newRoot->ParentNode = nullptr;
    insertPoint_ = newRoot;
  };
  if (root->RightChild && IsSameVariable(root->LeftChild, variable)) {
    promote(root->RightChild);
    return text;
  }
  // x := e op x only where op commutes: numbers. Texts (String, Char) and variants may be texts,
  // for which 'a' + c is not c + 'a'.
  const bool commutes = root->OpKind == opPlus || root->OpKind == opMul;
  const bool numeric = variable->TypeCode != fvtString && variable->TypeCode != fvtVariant &&
                       variable->TypeCode != fvtChar;
  if (commutes && numeric && root->LeftChild && IsSameVariable(root->RightChild, variable)) {
    promote(root->LeftChild);
    return text;
  }
  return " ";
}

TfsCustomVariable* TfsExpression::LoneOperand() const {
  if (auto* node = dynamic_cast<TfsDesignatorNode*>(treeRoot_)) return node->ValueSource;
  if (treeRoot_ != nullptr && treeRoot_->BindingRank() == 0) return treeRoot_;
  return nullptr;
}

Variant TfsExpression::ReadValue() {
  return ReadNode(treeRoot_);
}

void TfsExpression::WriteValue(const Variant& value) {
  if (WriteLocked) return;
  if (auto* node = dynamic_cast<TfsDesignatorNode*>(treeRoot_))
    if (node->NodeDesignator) node->NodeDesignator->WriteValue(value);
}

// ---- nodes -------------------------------------------------------------------------------------
TfsExpressionNode::TfsExpressionNode() : TfsCustomVariable(AnsiString(), fvtVariant, AnsiString()) {
  roles_ |= fsrNode;
}

TfsExpressionNode::~TfsExpressionNode() {
  TfsExpressionNode::FreeChildren();
}

std::int32_t TfsExpressionNode::ReadInteger() {
  return ToInteger(ReadValue());
}

std::int32_t TfsExpressionNode::IntegerOfValue() {
  return ToInteger(ReadValue());
}

bool TfsExpressionNode::ReadDouble(double& out, Variant& slot) {
  if (directSource_ != nullptr) {
    const Variant& value = directSource_->StoredValue;
    if (value.IsDouble()) {
      out = value.RawDouble();
      return true;
    }
    fs_runtime::FillEmpty(slot, value);
    return false;
  }
  fs_runtime::FillEmpty(slot, ReadValue());
  if (!slot.IsDouble()) return false;
  out = slot.RawDouble();
  return true;
}

bool TfsExpressionNode::QuickDouble(double& out) {
  if (directSource_ == nullptr || !directSource_->StoredValue.IsDouble()) return false;
  out = directSource_->StoredValue.RawDouble();
  return true;
}

bool TfsExpressionNode::ReadIntegerOr(std::int32_t& out, Variant& slot) {
  fs_runtime::StoreValue(slot, ReadValue());
  if (!slot.IsInteger()) return false;
  out = slot.RawInteger();
  return true;
}

bool TfsExpressionNode::ReadBoolean() {
  if (directSource_ != nullptr) return ToBoolean(directSource_->StoredValue);
  return ToBoolean(ReadValue());
}

void TfsExpressionNode::FreeChildren() {
  if (LeftChild != nullptr || RightChild != nullptr) {
    // Without recursion: a chain of many thousand operators is as deep as it is long.
    std::vector<TfsExpressionNode*> doomed;
    for (TfsExpressionNode* child : {LeftChild, RightChild})
      if (child != nullptr) doomed.push_back(child);
    LeftChild = RightChild = nullptr;
    while (!doomed.empty()) {
      TfsExpressionNode* node = doomed.back();
      doomed.pop_back();
      for (TfsExpressionNode* child : {node->LeftChild, node->RightChild})
        if (child != nullptr) doomed.push_back(child);
      node->LeftChild = node->RightChild = nullptr;
      delete node;
    }
  }
  TfsCustomVariable::FreeChildren();
}

TfsOperandNode::TfsOperandNode(const Variant& value) {
  roles_ |= fsrOperand;
  directSource_ = this;
  StoredValue = value;
  const std::uint16_t type = value.Type();
  if (type == varBoolean)
    TypeCode = fvtBool;
  else if (IsFloatKind(type) || type == varCurrency)
    TypeCode = fvtFloat;
  else if (IsStringKind(type))
    TypeCode = fvtString;
  else
    TypeCode = fvtInt; // the integers, and every other kind
}

TfsDesignatorNode::TfsDesignatorNode(TfsDesignator* designator)
    : TfsOperandNode(Null()), NodeDesignator(designator), ValueSource(designator) {
  TypeCode = designator->TypeCode;
  TypeText = designator->TypeText;
  if (designator->AccessKind == akVariable && designator->LinkedItem &&
      dynamic_cast<TfsVariableDesignator*>(designator))
    ValueSource = designator->LinkedItem;
  directSource_ = fs_runtime::ReadsStoredValue(ValueSource) ? ValueSource : nullptr;
  if (ValueSource == designator && typeid(*designator) == typeid(TfsDesignator))
    generalDesignator_ = designator;
  if (ValueSource == designator && typeid(*designator) == typeid(TfsArrayDesignator))
    elementSource_ = static_cast<TfsArrayDesignator*>(designator);
}

TfsDesignatorNode::~TfsDesignatorNode() = default;

Variant TfsDesignatorNode::ReadValue() {
  if (generalDesignator_) return generalDesignator_->ReadGeneral();
  return ValueSource->ReadValue();
}

TfsCallNode::TfsCallNode(TfsDesignator* designator) : TfsDesignatorNode(designator) {}

bool TfsCallNode::Fits(const TfsDesignator& designator) {
  return typeid(designator) == typeid(TfsDesignator) && designator.StepCount() == 1 &&
         designator.Step(0)->StepItem != nullptr && designator.Step(0)->StepItem->HasRole(fsrProc);
}

TfsSetNode::TfsSetNode(TfsSetExpression* set) : TfsOperandNode(Null()), NodeSet(set) {
  roles_ |= fsrSetNode;
  directSource_ = nullptr;
  TypeCode = fvtVariant;
}

TfsSetNode::~TfsSetNode() = default;

Variant TfsSetNode::ReadValue() {
  return NodeSet->ReadValue();
}

int TfsOperatorNode::BindingRank() const {
  switch (OpKind) {
  case opNone:
    return 7;
  case opLeftBracket:
    return 6;
  case opRightBracket:
    return 5;
  case opGreat:
  case opLess:
  case opLessEq:
  case opGreatEq:
  case opNonEq:
  case opEq:
  case opIn:
  case opIs:
    return 4;
  case opPlus:
  case opMinus:
  case opOr:
  case opXor:
    return 3;
  case opMul:
  case opDivFloat:
  case opDivInt:
  case opMod:
  case opAnd:
  case opShl:
  case opShr:
    return 2;
  case opNot:
  case opUnMinus:
    return 1;
  }
  return 7;
}

TfsOperatorNode* TfsOperatorNode::Create(const AnsiString& text) {
  const AnsiString upper = UpperCase(text);
  struct Entry {
    const char* text;
    TfsOpKind kind;
    TfsOperatorNode* (*make)(TfsOpKind);
  };
#define FS_MAKE(Class) [](TfsOpKind k) -> TfsOperatorNode* { return new Class(k); }
  static const Entry table[] = {
      {" ", opNone, FS_MAKE(TNoneNode)},
      {">", opGreat, FS_MAKE(TGreatNode)},
      {"<", opLess, FS_MAKE(TLessNode)},
      {"<=", opLessEq, FS_MAKE(TLessEqNode)},
      {">=", opGreatEq, FS_MAKE(TGreatEqNode)},
      {"<>", opNonEq, FS_MAKE(TNonEqNode)},
      {"=", opEq, FS_MAKE(TEqNode)},
      {"+", opPlus, FS_MAKE(TPlusNode)},
      {"STRCAT", opPlus, FS_MAKE(TStrCatNode)},
      {"-", opMinus, FS_MAKE(TMinusNode)},
      {"OR", opOr, FS_MAKE(TOrNode)},
      {"XOR", opXor, FS_MAKE(TXorNode)},
      {"*", opMul, FS_MAKE(TMulNode)},
      {"/", opDivFloat, FS_MAKE(TDivFloatNode)},
      {"DIV", opDivInt, FS_MAKE(TDivIntNode)},
      {"MOD", opMod, FS_MAKE(TModNode)},
      {"AND", opAnd, FS_MAKE(TAndNode)},
      {"SHL", opShl, FS_MAKE(TShlNode)},
      {"SHR", opShr, FS_MAKE(TShrNode)},
      {"(", opLeftBracket, FS_MAKE(TLeftBracketNode)},
      {")", opRightBracket, FS_MAKE(TRightBracketNode)},
      {"NOT", opNot, FS_MAKE(TNotNode)},
      {"UNMINUS", opUnMinus, FS_MAKE(TUnMinusNode)},
      {"IN", opIn, FS_MAKE(TInNode)},
      {"IS", opIs, FS_MAKE(TIsNode)},
  };
#undef FS_MAKE
  for (const Entry& entry : table)
    if (upper == entry.text) return entry.make(entry.kind);
  return nullptr;
}

Variant TNoneNode::ReadValue() {
  return ValueOf(LeftChild);
}

Variant TGreatNode::ReadValue() {
  return Variant(TGreatNode::ReadBoolean());
}

bool TGreatNode::ReadBoolean() {
  if (IntegerOperands)
    return IntegerOperation(
        LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return a > b; },
        [](IntegerPair& v) {
          if (v.Integers()) return v.a > v.b;
          return Compare(v.Left(), v.Right()) > 0;
        });
  OperandPair v(LeftChild, RightChild);
  return Compare(*v.l, *v.r) > 0;
}

Variant TLessNode::ReadValue() {
  return Variant(TLessNode::ReadBoolean());
}

bool TLessNode::ReadBoolean() {
  if (IntegerOperands)
    return IntegerOperation(
        LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return a < b; },
        [](IntegerPair& v) {
          if (v.Integers()) return v.a < v.b;
          return Compare(v.Left(), v.Right()) < 0;
        });
  OperandPair v(LeftChild, RightChild);
  return Compare(*v.l, *v.r) < 0;
}

Variant TLessEqNode::ReadValue() {
  return Variant(TLessEqNode::ReadBoolean());
}

bool TLessEqNode::ReadBoolean() {
  if (IntegerOperands)
    return IntegerOperation(
        LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return a <= b; },
        [](IntegerPair& v) {
          if (v.Integers()) return v.a <= v.b;
          return Compare(v.Left(), v.Right()) <= 0;
        });
  OperandPair v(LeftChild, RightChild);
  return Compare(*v.l, *v.r) <= 0;
}

Variant TGreatEqNode::ReadValue() {
  return Variant(TGreatEqNode::ReadBoolean());
}

bool TGreatEqNode::ReadBoolean() {
  if (IntegerOperands)
    return IntegerOperation(
        LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return a >= b; },
        [](IntegerPair& v) {
          if (v.Integers()) return v.a >= v.b;
          return Compare(v.Left(), v.Right()) >= 0;
        });
  OperandPair v(LeftChild, RightChild);
  return Compare(*v.l, *v.r) >= 0;
}

Variant TNonEqNode::ReadValue() {
  return Variant(TNonEqNode::ReadBoolean());
}

bool TNonEqNode::ReadBoolean() {
  if (IntegerOperands)
    return IntegerOperation(
        LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return a != b; },
        [](IntegerPair& v) {
          if (v.Integers()) return v.a != v.b;
          return Compare(v.Left(), v.Right()) != 0;
        });
  OperandPair v(LeftChild, RightChild);
  return Compare(*v.l, *v.r) != 0;
}

Variant TEqNode::ReadValue() {
  return Variant(TEqNode::ReadBoolean());
}

bool TEqNode::ReadBoolean() {
  if (IntegerOperands)
    return IntegerOperation(
        LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return a == b; },
        [](IntegerPair& v) {
          if (v.Integers()) return v.a == v.b;
          return Compare(v.Left(), v.Right()) == 0;
        });
  OperandPair v(LeftChild, RightChild);
  return Compare(*v.l, *v.r) == 0;
}

std::int32_t TPlusNode::ReadInteger() {
  if (!IntegerOperands) return IntegerOfValue();
  return IntegerOperation(
      LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return WrapAdd(b, a); },
      [](IntegerPair& v) {
        const std::int32_t b = v.RightInteger();
        return WrapAdd(b, v.LeftInteger());
      });
}

Variant TPlusNode::ReadValue() {
  if (IntegerOperands) return Variant(TPlusNode::ReadInteger());
  auto* leftPlus = AsPlusNode(LeftChild);
  if (leftPlus == nullptr || leftPlus->IntegerOperands) {
    OperandPair v(LeftChild, RightChild);
    return AddValues(*v.l, *v.r);
  }
  // A chain a + b + c + ... is evaluated operand by operand in the usual order, but consecutive
  // texts are collected in one buffer, so the text grows once instead of being copied per "+".
  TPlusNode* chain[64];
  int depth = 0;
  TPlusNode* node = this;
  while (depth < 64) {
    chain[depth++] = node;
    auto* next = AsPlusNode(node->LeftChild);
    if (next == nullptr || next->IntegerOperands) break;
    node = next;
  }
  Variant accumulated = ReadNode(chain[depth - 1]->LeftChild);
  AnsiString buffer;
  bool buffered = false;
  for (int i = depth - 1; i >= 0; --i) {
    Variant right = ReadNode(chain[i]->RightChild);
    if (right.Type() == varString && (buffered || accumulated.Type() == varString)) {
      if (!buffered) {
        buffer.reserve(accumulated.RawString().size() + right.RawString().size() + 64);
        buffer = accumulated.RawString();
        buffered = true;
      }
      buffer += right.RawString();
      continue;
    }
    if (buffered) {
      accumulated = Variant(std::move(buffer));
      buffer = AnsiString();
      buffered = false;
    }
    accumulated = AddValues(accumulated, right);
  }
  if (buffered) return Variant(std::move(buffer));
  return accumulated;
}

Variant TStrCatNode::ReadValue() {
  OperandPair v(LeftChild, RightChild);
  return fs_runtime::JoinOrAddValues(*v.l, *v.r);
}

std::int32_t TMinusNode::ReadInteger() {
  if (!IntegerOperands) return IntegerOfValue();
  return IntegerOperation(
      LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return WrapSub(a, b); },
      [](IntegerPair& v) {
        const std::int32_t a = v.LeftInteger();
        return WrapSub(a, v.RightInteger());
      });
}

Variant TMinusNode::ReadValue() {
  if (IntegerOperands) return Variant(TMinusNode::ReadInteger());
  OperandPair v(LeftChild, RightChild);
  return SubtractValues(*v.l, *v.r);
}

bool TOrNode::ReadBoolean() {
  if (BooleanOperands) return LeftChild->ReadBoolean() || RightChild->ReadBoolean();
  return ToBoolean(ReadValue());
}

Variant TOrNode::ReadValue() {
  if (BooleanOperands) {
    Variant l = ReadNode(LeftChild);
    return ToBoolean(l) ? l : ReadNode(RightChild);
  }
  OperandPair v(LeftChild, RightChild);
  if (v.l->IsInteger() && v.r->IsInteger()) return Variant(v.l->RawInteger() | v.r->RawInteger());
  return VarOr(*v.l, *v.r);
}

bool TXorNode::ReadIntegerOr(std::int32_t& out, Variant& slot) {
  if (!IntegerOperands) return TfsExpressionNode::ReadIntegerOr(out, slot);
  return IntegerOperation(
      LeftChild, RightChild,
      [&](std::int32_t a, std::int32_t b) {
        out = a ^ b;
        fs_runtime::StoreValue(slot, Variant(out));
        return true;
      },
      [&](IntegerPair& v) {
        if (v.Integers()) {
          out = v.a ^ v.b;
          fs_runtime::StoreValue(slot, Variant(out));
          return true;
        }
        fs_runtime::StoreValue(slot, VarXor(v.Left(), v.Right()));
        if (!slot.IsInteger()) return false;
        out = slot.RawInteger();
        return true;
      });
}

Variant TXorNode::ReadValue() {
  if (IntegerOperands) {
    IntegerPair v(LeftChild, RightChild);
    if (v.Integers()) return Variant(v.a ^ v.b);
    return VarXor(v.Left(), v.Right());
  }
  OperandPair v(LeftChild, RightChild);
  // Two 32-bit integers: what the platform's xor computes, without the general dispatch.
  if (v.l->IsInteger() && v.r->IsInteger()) return Variant(v.l->RawInteger() ^ v.r->RawInteger());
  return VarXor(*v.l, *v.r);
}

std::int32_t TMulNode::ReadInteger() {
  if (!IntegerOperands) return IntegerOfValue();
  return IntegerOperation(
      LeftChild, RightChild, [](std::int32_t a, std::int32_t b) { return WrapMul(b, a); },
      [](IntegerPair& v) {
        const std::int32_t b = v.RightInteger();
        return WrapMul(b, v.LeftInteger());
      });
}

Variant TMulNode::ReadValue() {
  if (IntegerOperands) return Variant(TMulNode::ReadInteger());
  OperandPair v(LeftChild, RightChild);
  return MultiplyValues(*v.l, *v.r);
}

namespace {
// The floating-point result of two operands that are variables or constants holding numbers, not
// both integers (those the integer operators take), when it is finite; false when it is none of
// that and nothing was read.
template <class Compute>
[[gnu::always_inline]] inline bool QuickDoubles(TfsExpressionNode* left, TfsExpressionNode* right,
                                                double& out, Compute compute) {
  const TfsCustomVariable* leftSource = left->DirectSource();
  const TfsCustomVariable* rightSource = right->DirectSource();
  if (leftSource == nullptr || rightSource == nullptr) return false;
  const Variant& a = leftSource->StoredValue;
  const Variant& b = rightSource->StoredValue;
  double x, y, r;
  if ((a.IsInteger() && b.IsInteger()) || !fs_runtime::AsNumbers(a, b, x, y) || !compute(x, y, r))
    return false;
  out = r;
  return true;
}

// ReadDouble of the floating-point forms of + - * /: the general operator's result, computed in
// place when both operands are numbers and not both integers (the operator then computes in
// floating point) and the result is finite.
template <Variant (*General)(const Variant&, const Variant&), class Compute>
[[gnu::noinline]] bool ReadFloatOperands(TfsExpressionNode* left, TfsExpressionNode* right,
                                         double& out, Variant& slot, Compute compute) {
  OperandPair v(left, right);
  double x, y;
  if (!(v.l->IsInteger() && v.r->IsInteger()) && fs_runtime::AsNumbers(*v.l, *v.r, x, y)) {
    double r;
    if (compute(x, y, r)) {
      out = r;
      return true;
    }
  }
  fs_runtime::FillEmpty(slot, General(*v.l, *v.r));
  if (!slot.IsDouble()) return false;
  out = slot.RawDouble();
  return true;
}

template <Variant (*General)(const Variant&, const Variant&), class Compute>
[[gnu::always_inline]] inline bool ReadFloatResult(TfsExpressionNode* left,
                                                   TfsExpressionNode* right, double& out,
                                                   Variant& slot, Compute compute) {
  // Two variables or constants holding numbers (float code's common case): read in place, the
  // rest out of line.
  if (QuickDoubles(left, right, out, compute)) return true;
  return ReadFloatOperands<General>(left, right, out, slot, compute);
}

[[gnu::noinline]] bool DivideOperands(TfsExpressionNode* left, TfsExpressionNode* right,
                                      double& out, Variant& slot) {
  OperandPair v(left, right);
  double x, y;
  if (fs_runtime::AsNumbers(*v.l, *v.r, x, y) && y != 0) {
    const double r = x / y;
    if (std::isfinite(r)) {
      out = r;
      return true;
    }
  }
  fs_runtime::FillEmpty(slot, DivideValues(*v.l, *v.r));
  if (!slot.IsDouble()) return false;
  out = slot.RawDouble();
  return true;
}
} // namespace

namespace {
constexpr auto kAdd = [](double x, double y, double& r) {
  r = x + y;
  return std::isfinite(r);
};
constexpr auto kSubtract = [](double x, double y, double& r) {
  r = x - y;
  return std::isfinite(r);
};
constexpr auto kMultiply = [](double x, double y, double& r) {
  r = x * y;
  return std::isfinite(r);
};
} // namespace

bool TPlusNode::QuickDouble(double& out) {
  return !IntegerOperands && QuickDoubles(LeftChild, RightChild, out, kAdd);
}

bool TMinusNode::QuickDouble(double& out) {
  return !IntegerOperands && QuickDoubles(LeftChild, RightChild, out, kSubtract);
}

bool TMulNode::QuickDouble(double& out) {
  return !IntegerOperands && QuickDoubles(LeftChild, RightChild, out, kMultiply);
}

bool TDivFloatNode::QuickDouble(double& out) {
  const TfsCustomVariable* leftSource = LeftChild->DirectSource();
  const TfsCustomVariable* rightSource = RightChild->DirectSource();
  if (leftSource == nullptr || rightSource == nullptr) return false;
  double x, y;
  if (!fs_runtime::AsNumbers(leftSource->StoredValue, rightSource->StoredValue, x, y) || y == 0)
    return false;
  out = x / y;
  return std::isfinite(out);
}

bool TPlusNode::ReadDouble(double& out, Variant& slot) {
  // A chain of + may be collecting texts: it takes the ordinary path.
  auto* leftPlus = AsPlusNode(LeftChild);
  if (IntegerOperands || (leftPlus != nullptr && !leftPlus->IntegerOperands))
    return TfsExpressionNode::ReadDouble(out, slot);
  return ReadFloatResult<AddValues>(LeftChild, RightChild, out, slot, kAdd);
}

bool TMinusNode::ReadDouble(double& out, Variant& slot) {
  if (IntegerOperands) return TfsExpressionNode::ReadDouble(out, slot);
  return ReadFloatResult<SubtractValues>(LeftChild, RightChild, out, slot, kSubtract);
}

bool TMulNode::ReadDouble(double& out, Variant& slot) {
  if (IntegerOperands) return TfsExpressionNode::ReadDouble(out, slot);
  return ReadFloatResult<MultiplyValues>(LeftChild, RightChild, out, slot, kMultiply);
}

bool TDivFloatNode::ReadDouble(double& out, Variant& slot) {
  // Two integers divide in floating point as well.
  const TfsCustomVariable* leftSource = LeftChild->DirectSource();
  const TfsCustomVariable* rightSource = RightChild->DirectSource();
  if (leftSource != nullptr && rightSource != nullptr) {
    double x, y;
    if (fs_runtime::AsNumbers(leftSource->StoredValue, rightSource->StoredValue, x, y) && y != 0) {
      const double r = x / y;
      if (std::isfinite(r)) {
        out = r;
        return true;
      }
    }
  }
  return DivideOperands(LeftChild, RightChild, out, slot);
}

Variant TDivFloatNode::ReadValue() {
  OperandPair v(LeftChild, RightChild);
  if (v.l->IsDouble() && v.r->IsDouble()) {
    // The common case of float code, without the conversions of the general path.
    const double r = v.l->RawDouble() / v.r->RawDouble();
    if (std::isfinite(r) && v.r->RawDouble() != 0) return Variant(r);
  }
  return DivideValues(*v.l, *v.r);
}

std::int32_t TDivIntNode::ReadInteger() {
  if (!IntegerOperands) return IntegerOfValue();
  return IntegerOperation(
      LeftChild, RightChild,
      [](std::int32_t a, std::int32_t b) {
        CheckIntegerDivision(a, b);
        return a / b;
      },
      [](IntegerPair& v) {
        const std::int32_t a = v.LeftInteger();
        const std::int32_t b = v.RightInteger();
        CheckIntegerDivision(a, b);
        return a / b;
      });
}

Variant TDivIntNode::ReadValue() {
  if (IntegerOperands) return Variant(TDivIntNode::ReadInteger());
  OperandPair v(LeftChild, RightChild);
  return VarIntDivide(*v.l, *v.r);
}

std::int32_t TModNode::ReadInteger() {
  if (!IntegerOperands) return IntegerOfValue();
  return IntegerOperation(
      LeftChild, RightChild,
      [](std::int32_t a, std::int32_t b) {
        CheckIntegerDivision(a, b);
        return a % b;
      },
      [](IntegerPair& v) {
        const std::int32_t a = v.LeftInteger();
        const std::int32_t b = v.RightInteger();
        CheckIntegerDivision(a, b);
        return a % b;
      });
}

Variant TModNode::ReadValue() {
  if (IntegerOperands) return Variant(TModNode::ReadInteger());
  OperandPair v(LeftChild, RightChild);
  return VarModulus(*v.l, *v.r);
}

bool TAndNode::ReadBoolean() {
  if (BooleanOperands) return LeftChild->ReadBoolean() && RightChild->ReadBoolean();
  return ToBoolean(ReadValue());
}

Variant TAndNode::ReadValue() {
  if (BooleanOperands) {
    Variant l = ReadNode(LeftChild);
    return ToBoolean(l) ? ReadNode(RightChild) : l;
  }
  OperandPair v(LeftChild, RightChild);
  if (v.l->IsInteger() && v.r->IsInteger()) return Variant(v.l->RawInteger() & v.r->RawInteger());
  return VarAnd(*v.l, *v.r);
}

Variant TShlNode::ReadValue() {
  OperandPair v(LeftChild, RightChild);
  return VarShl(*v.l, *v.r);
}

Variant TShrNode::ReadValue() {
  OperandPair v(LeftChild, RightChild);
  return VarShr(*v.l, *v.r);
}

Variant TLeftBracketNode::ReadValue() {
  return ValueOf(LeftChild);
}

Variant TRightBracketNode::ReadValue() {
  return ValueOf(LeftChild);
}

Variant TNotNode::ReadValue() {
  Variant value = ValueOf(LeftChild);
  if (value.Type() == varBoolean) return Variant(!value.RawBoolean());
  return VarNot(value);
}

bool TNotNode::ReadBoolean() {
  // A condition "not flag" takes neither the general operator nor a conversion; anything else
  // (not of an integer is its complement) is converted as ever. A flag in a variable, constant
  // or element is looked at where it is.
  if (LeftChild != nullptr)
    if (const Variant* flag = InPlaceValue(*LeftChild); flag && flag->Type() == varBoolean)
      return !flag->RawBoolean();
  Variant value = ValueOf(LeftChild);
  if (value.Type() == varBoolean) return !value.RawBoolean();
  return ToBoolean(VarNot(value));
}

Variant TUnMinusNode::ReadValue() {
  return VarNegate(ValueOf(LeftChild));
}

namespace {
// Membership in a set value: a variant array whose ranges are lower bound, Null, upper bound.
bool SetItemsContain(const std::vector<Variant>& items, const Variant& l) {
  const std::size_t count = items.size();
  for (std::size_t i = 0; i < count;) {
    if (i + 1 < count && items[i + 1].IsNull()) {
      if (i + 2 < count && Compare(l, items[i]) >= 0 && Compare(l, items[i + 2]) <= 0) return true;
      i += 3;
    } else {
      if (Compare(l, items[i]) == 0) return true;
      ++i;
    }
  }
  return false;
}

// The members of a set value one by one: ranges of integers and of characters are spelled out;
// a range of anything else has no members to name (the platform's invalid operation).
std::vector<Variant> SetMembers(const std::vector<Variant>& items) {
  std::vector<Variant> members;
  const std::size_t count = items.size();
  for (std::size_t i = 0; i < count;) {
    if (!(i + 1 < count && items[i + 1].IsNull())) {
      members.push_back(items[i++]);
      continue;
    }
    if (i + 2 >= count) break;
    const Variant& low = items[i];
    const Variant& high = items[i + 2];
    i += 3;
    const bool characters = low.Type() == varString && high.Type() == varString &&
                            low.RawString().size() == 1 && high.RawString().size() == 1;
    if (!characters && !(IsIntegerKind(low.Type()) && IsIntegerKind(high.Type())))
      throw EVariantInvalidOpError(SInvalidVarOp());
    const std::int64_t first =
        characters ? static_cast<unsigned char>(low.RawString()[0]) : low.AsInt64();
    const std::int64_t last =
        characters ? static_cast<unsigned char>(high.RawString()[0]) : high.AsInt64();
    if (last < first) continue;
    fs_runtime::CheckArraySize(static_cast<std::int64_t>(members.size()) + (last - first + 1));
    for (std::int64_t v = first; v <= last; ++v)
      members.push_back(characters ? fs_runtime::CharValue(static_cast<unsigned char>(v))
                                   : Variant(static_cast<std::int32_t>(v)));
  }
  return members;
}
} // namespace

Variant fs_runtime::CombineSets(char op, const Variant& a, const Variant& b) {
  const std::vector<Variant>& left = a.ArrayData().Items;
  const std::vector<Variant>& right = b.ArrayData().Items;
  std::vector<Variant> result;
  if (op == '+') {
    // A union keeps both as they are (ranges included): membership asks both in turn.
    fs_runtime::CheckArraySize(static_cast<std::int64_t>(left.size() + right.size()));
    result = left;
    result.insert(result.end(), right.begin(), right.end());
  } else {
    // Difference and intersection: the left set's members that the right set has not / has.
    for (Variant& member : SetMembers(left))
      if (SetItemsContain(right, member) == (op == '*')) result.push_back(std::move(member));
  }
  const std::int32_t bounds[] = {0, static_cast<std::int32_t>(result.size()) - 1};
  Variant set = VarArrayCreate(bounds, varVariant);
  set.MutableArrayData().Items = std::move(result);
  return set;
}

Variant TInNode::ReadValue() {
  if (RightChild && RightChild->HasRole(fsrSetNode)) {
    Variant l = LeftChild->ReadValue();
    return Variant(static_cast<TfsSetNode*>(RightChild)->NodeSet->Contains(l));
  }
  // The array form evaluates the set first.
  Variant r = ValueOf(RightChild);
  Variant l = ValueOf(LeftChild);
  return Variant(SetItemsContain(r.ArrayData().Items, l));
}

Variant TIsNode::ReadValue() {
  TObject* object = fs_runtime::ValueToObject(ValueOf(LeftChild));
  TClass target = nullptr;
  if (auto* node = dynamic_cast<TfsDesignatorNode*>(RightChild))
    if (TfsDesignatorItem* step = node->NodeDesignator ? node->NodeDesignator->LastStep() : nullptr)
      if (step->StepItem && step->StepItem->HasRole(fsrClass))
        target = static_cast<TfsClassVariable*>(step->StepItem)->PlatformClass;
  if (target == nullptr) fs_runtime::RaiseScriptError(SClassRequired);
  return Variant(object != nullptr && object->InheritsFrom(target));
}

// ---- TfsSetExpression --------------------------------------------------------------------------
TfsSetExpression::TfsSetExpression() : TfsCustomVariable(AnsiString(), fvtVariant, AnsiString()) {}

bool TfsSetExpression::Contains(const Variant& value) {
  const int count = ChildCount();
  for (int i = 0; i < count;) {
    if (i + 1 < count && ElementAt(i + 1) == nullptr) {
      if (i + 2 < count && ElementAt(i) && ElementAt(i + 2) &&
          Compare(ElementAt(i)->ReadValue(), value) <= 0 &&
          Compare(value, ElementAt(i + 2)->ReadValue()) <= 0)
        return true;
      i += 3;
    } else {
      if (ElementAt(i) && Compare(value, ElementAt(i)->ReadValue()) == 0) return true;
      ++i;
    }
  }
  return false;
}

Variant TfsSetExpression::ReadValue() {
  const int count = ChildCount();
  const std::int32_t bounds[] = {0, count - 1};
  Variant result = VarArrayCreate(bounds, varVariant);
  std::vector<Variant>& items = result.MutableArrayData().Items;
  for (int i = 0; i < count; ++i)
    items[static_cast<std::size_t>(i)] = ElementAt(i) ? ElementAt(i)->ReadValue() : Null();
  return result;
}

// ---- designators -------------------------------------------------------------------------------
struct TfsDesignator::StepPlan {
  TfsDesignatorItem* step;
  TfsCustomVariable* item;
  TfsProcVariable* proc;   // the item, when it is a script procedure
  TfsCustomHelper* helper; // the item, when it is a helper
  bool isDesignator;
  int argumentCount; // arguments that meet a parameter
  std::vector<int> byReference;
  // Per argument the root of its expression tree (nullptr for other argument objects).
  std::vector<TfsExpressionNode*> argumentRoots;
};

TfsDesignator::TfsDesignator(TfsScript* program)
    : TfsCustomVariable(AnsiString(), fvtVariant, AnsiString()), OwnerScript(program) {
  roles_ |= fsrDesignator;
}

TfsDesignator::~TfsDesignator() = default;

TfsDesignatorItem* TfsDesignator::AddStep(TfsCustomVariable* stepItem, const AnsiString& pos) {
  auto* step = new TfsDesignatorItem(stepItem, pos);
  AddChild(step);
  prepared_ = false;
  return step;
}

void TfsDesignator::ResolveKind() {
  prepared_ = false;
  TfsDesignatorItem* last = LastStep();
  if (last == nullptr || last->StepItem == nullptr) return;
  TfsCustomVariable* item = last->StepItem;
  TypeCode = item->TypeCode;
  TypeText = item->TypeText;
  WriteLocked = item->WriteLocked;
  if (TypeCode == fvtConstructor) {
    TypeCode = fvtClass;
    if (StepCount() >= 2 && Step(StepCount() - 2)->StepItem)
      TypeText = Step(StepCount() - 2)->StepItem->TypeText;
  }
  AccessKind = akGeneral;
  TfsCustomVariable* first = Step(0)->StepItem;
  if (first == nullptr) return;
  // A lone parameter reads and writes exactly like a variable; taking the direct path for it too
  // keeps procedure bodies off the general step loop.
  if (StepCount() == 1 && (first->HasRole(fsrVariable) || first->HasRole(fsrParam)) &&
      Step(0)->ArgumentCount() == 0) {
    AccessKind = akVariable;
    LinkedItem = first;
  } else if (StepCount() == 2 && first->HasRole(fsrString) && Step(1)->ArgumentCount() > 0) {
    AccessKind = akCharacter;
    LinkedItem = first;
    ElementAccess = Step(1)->Argument(0);
    // A character of a constant is as read-only as the constant.
    WriteLocked = WriteLocked || first->WriteLocked;
  } else if (StepCount() == 2 && first->HasRole(fsrVariable) && first->TypeCode == fvtArray &&
             first->LinkedItem != nullptr) {
    AccessKind = akElement;
    LinkedItem = first;
    ElementAccess = first->LinkedItem;
    IndexList = Step(1);
    WriteLocked = WriteLocked || first->WriteLocked;
  }
}

void TfsDesignator::TakeOver(TfsDesignator& other) {
  FreeChildren();
  children_ = std::move(other.children_);
  other.children_.clear();
  AccessKind = other.AccessKind;
  ElementAccess = other.ElementAccess;
  IndexList = other.IndexList;
  LinkedItem = other.LinkedItem;
  TypeCode = other.TypeCode;
  TypeText = other.TypeText;
  WriteLocked = other.WriteLocked;
  LateKeys = std::move(other.LateKeys);
  other.LateKeys.clear();
  other.AccessKind = akGeneral;
  other.ElementAccess = nullptr;
  other.IndexList = nullptr;
  other.LinkedItem = nullptr;
  prepared_ = false;
  other.prepared_ = false;
}

TfsLateKey TfsLateKey::Of(TfsCustomVariable* item, const Variant& value) {
  TfsLateKey key;
  key.item = item;
  if (value.IsNull() || value.IsEmpty()) return key;
  if (value.IsString()) {
    key.kind = TfsValueKind::String;
  } else if (value.Type() == varDispatch) {
    key.kind = TfsValueKind::Automation;
  } else if (value.IsArray()) {
    key.kind = TfsValueKind::Array;
  } else if (TObject* object = fs_runtime::ValueToObject(value)) {
    // Only a live object handle counts as an object; any other number is refused.
    key.kind = TfsValueKind::Object;
    key.objectClass = object->ClassType();
  }
  return key;
}

bool TfsLateKey::CurrentValue(TfsCustomVariable* item, Variant& value) {
  if (item->ReadAtCompileTime(value)) return true;
  if (!item->HasRole(fsrParam)) return false;
  value = item->StoredValue;
  return true;
}

bool TfsLateKey::Matches() const {
  Variant value;
  if (!CurrentValue(item, value)) return false;
  const TfsLateKey now = Of(item, value);
  return now.kind == kind && now.objectClass == objectClass;
}

TfsDesignator* TfsDesignator::LateDesignator() {
  auto fits = [](const TfsDesignator* built) {
    for (const TfsLateKey& key : built->LateKeys)
      if (!key.Matches()) return false;
    return true;
  };
  if (lastLate_ && fits(lastLate_)) return lastLate_;
  // Each build stays while the designator lives: a call with another kind of value may run
  // inside this one (a recursive call in an index), and the outer call still walks its steps.
  for (const std::unique_ptr<TfsDesignator>& built : lateBuilds_)
    if (built.get() != lastLate_ && fits(built.get())) return lastLate_ = built.get();
  TfsILParser parser(OwnerScript);
  // Late binding builds the designator with the second half of the front end.
  std::unique_ptr<TfsDesignator> built = parser.BuildDesignator(DeferredTree.get(), OwnerScript, 0);
  if (!built) fs_runtime::RaiseScriptError(SVarRequired);
  lastLate_ = built.get();
  lateBuilds_.push_back(std::move(built));
  return lastLate_;
}

void TfsDesignator::Prepare() {
  plans_.clear();
  plans_.reserve(static_cast<std::size_t>(StepCount()));
  for (int i = 0; i < StepCount(); ++i) {
    TfsDesignatorItem* step = Step(i);
    TfsCustomVariable* item = step->StepItem;
    if (item == nullptr) fs_runtime::RaiseScriptError(SIdUndeclared);
    StepPlan plan{step, item, nullptr, nullptr, false, 0, {}, {}};
    if (item->HasRole(fsrDesignator)) {
      plan.isDesignator = true;
    } else {
      if (item->HasRole(fsrProc)) plan.proc = static_cast<TfsProcVariable*>(item);
      if (item->HasRole(fsrHelper)) plan.helper = static_cast<TfsCustomHelper*>(item);
      plan.argumentCount = std::min(step->ArgumentCount(), item->ParamCount());
      for (int j = 0; j < plan.argumentCount; ++j) {
        if (item->ParamAt(j)->ByReference) plan.byReference.push_back(j);
        auto* expression = dynamic_cast<TfsExpression*>(step->Argument(j));
        plan.argumentRoots.push_back(expression ? expression->TreeRoot() : nullptr);
      }
    }
    plans_.push_back(std::move(plan));
  }
  procedureCall_ = plans_.size() == 1 && plans_[0].proc != nullptr &&
                   plans_[0].byReference.empty() && !plans_[0].item->PassesSource;
  if (procedureCall_)
    for (TfsExpressionNode* root : plans_[0].argumentRoots)
      if (root == nullptr) procedureCall_ = false;
  prepared_ = true;
}

// The general step loop for one procedure step without var parameters: the same steps, fewer
// decisions. The arguments are read in the caller's frame before a running procedure's frame is
// saved, so that what reading them changed in that frame is kept when the call ends.
inline Variant TfsDesignator::RunProcedureCall() {
  const StepPlan& plan = plans_[0];
  TfsProcVariable* proc = plan.proc;
  const int count = plan.argumentCount;
  TfsProcVariable::CallFrame frame;
  if (count == 1) {
    TfsExpressionNode* root = plan.argumentRoots[0];
    if (root->DirectSource() == nullptr && root->IntegerResult()) {
      // An integer goes into the parameter as it is, without a value in between.
      const std::int32_t argument = root->ReadInteger();
      frame.Save(*proc);
      fs_runtime::StoreValue(proc->ParamAt(0)->StoredValue, Variant(argument));
    } else {
      Variant argument = ReadNode(root);
      frame.Save(*proc);
      fs_runtime::StoreValue(proc->ParamAt(0)->StoredValue, std::move(argument));
    }
  } else if (count <= ArgumentSlots::kCount) {
    ArgumentSlots arguments;
    for (int j = 0; j < count; ++j)
      arguments.Add(ReadNode(plan.argumentRoots[static_cast<std::size_t>(j)]));
    frame.Save(*proc);
    for (int j = 0; j < count; ++j)
      arguments.MoveInto(j, proc->ParamAt(j)->StoredValue);
  } else if (count > 1) {
    ValueBuffer arguments(count);
    for (int j = 0; j < count; ++j)
      arguments[j] = ReadNode(plan.argumentRoots[static_cast<std::size_t>(j)]);
    frame.Save(*proc);
    for (int j = 0; j < count; ++j)
      fs_runtime::StoreValue(proc->ParamAt(j)->StoredValue, std::move(arguments[j]));
  } else {
    frame.Save(*proc);
  }
  proc->ResultUsed = ResultUsed;
  return proc->RunBody();
}

Variant TfsDesignator::CallProcedure() {
  return RunProcedureCall();
}

Variant TfsCallNode::ReadValue() {
  // The call itself, one hop shorter.
  if (generalDesignator_->CallsProcedure()) return generalDesignator_->RunProcedureCall();
  return generalDesignator_->ReadGeneral();
}

Variant TfsDesignator::Evaluate(const Variant* assigned) {
  if (DeferredTree) {
    TfsDesignator* built = LateDesignator();
    if (assigned != nullptr) {
      built->WriteValue(*assigned);
      return Null();
    }
    built->ResultUsed = ResultUsed;
    return built->ReadValue();
  }
  if (!prepared_) Prepare();
  if (procedureCall_ && assigned == nullptr) return CallProcedure();
  Variant value = Null();
  TfsCustomVariable* previous = nullptr;
  const std::size_t count = plans_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const StepPlan& plan = plans_[i];
    TfsCustomVariable* item = plan.item;
    const bool last = i + 1 == count;
    if (plan.isDesignator) {
      previous = item;
      value = item->ReadValue();
      continue;
    }
    TfsProcVariable::CallFrame frame;
    {
      // All arguments first, then the parameters: an argument may call this very item.
      ValueBuffer arguments(plan.argumentCount);
      for (int j = 0; j < plan.argumentCount; ++j) {
        TfsCustomExpression* argument = plan.step->Argument(j);
        if (item->PassesSource) {
          auto* expression = dynamic_cast<TfsExpression*>(argument);
          arguments[j] = Variant(expression ? expression->ExprText : AnsiString());
        } else if (TfsExpressionNode* root = plan.argumentRoots[static_cast<std::size_t>(j)]) {
          arguments[j] = ReadNode(root);
        } else {
          arguments[j] = argument->ReadValue();
        }
      }
      if (plan.proc != nullptr) frame.Save(*plan.proc);
      // Parameters keep the base behaviour of a variable, so the value moves straight in.
      for (int j = 0; j < plan.argumentCount; ++j)
        item->ParamAt(j)->StoredValue = std::move(arguments[j]);
    }
    if (plan.helper) {
      plan.helper->PrevItem = previous;
      plan.helper->LeftValue = std::move(value);
      plan.helper->OwnerScript = OwnerScript;
    }
    previous = item;
    if (assigned != nullptr && last) {
      item->WriteValue(*assigned);
      value = Null();
    } else {
      item->ResultUsed = !last || ResultUsed;
      value = item->ReadValue();
    }
    if (!plan.byReference.empty()) {
      // The callee's var parameters are read before a saved frame comes back, and written to the
      // arguments after it: an argument that is a local of the same procedure (a recursive call
      // passing its own local by var) keeps the callee's change.
      const int n = static_cast<int>(plan.byReference.size());
      ValueBuffer results(n);
      for (int k = 0; k < n; ++k)
        results[k] = item->ParamAt(plan.byReference[static_cast<std::size_t>(k)])->ReadValue();
      frame.Restore();
      for (int k = 0; k < n; ++k)
        plan.step->Argument(plan.byReference[static_cast<std::size_t>(k)])->WriteValue(results[k]);
    }
  }
  return value;
}

Variant TfsDesignator::ReadValue() {
  return ReadGeneral();
}

void TfsDesignator::WriteValue(const Variant& value) {
  Evaluate(&value);
}

Variant TfsVariableDesignator::ReadValue() {
  if (DeferredTree || LinkedItem == nullptr) return TfsDesignator::ReadValue();
  return LinkedItem->ReadValue();
}

void TfsVariableDesignator::WriteValue(const Variant& value) {
  if (DeferredTree || LinkedItem == nullptr) return TfsDesignator::WriteValue(value);
  LinkedItem->WriteValue(value);
}

namespace {
std::size_t CharacterIndex(TfsCustomVariable* indexExpression, const AnsiString& text) {
  const std::int32_t index = ToInteger(indexExpression->ReadValue());
  if (index < 1 || static_cast<std::size_t>(index) > text.size()) throw ERangeError(SRangeError());
  return static_cast<std::size_t>(index - 1);
}
} // namespace

Variant TfsStringDesignator::ReadValue() {
  if (DeferredTree || !LinkedItem || !ElementAccess) return TfsDesignator::ReadValue();
  const AnsiString& text = static_cast<TfsStringVariable*>(LinkedItem)->TextValue();
  const std::size_t index = CharacterIndex(ElementAccess, text);
  return fs_runtime::CharValue(
      static_cast<unsigned char>(static_cast<TfsStringVariable*>(LinkedItem)->TextValue()[index]));
}

void TfsStringDesignator::WriteValue(const Variant& value) {
  if (DeferredTree || !LinkedItem || !ElementAccess) return TfsDesignator::WriteValue(value);
  // Null gives character code 0 here.
  const AnsiString replacement = VarToStr(value);
  const char c = replacement.empty() ? '\0' : replacement[0];
  const std::size_t index =
      CharacterIndex(ElementAccess, static_cast<TfsStringVariable*>(LinkedItem)->TextValue());
  AnsiString text = static_cast<TfsStringVariable*>(LinkedItem)->TextValue();
  text[index] = c;
  LinkedItem->WriteValue(Variant(std::move(text)));
}

void TfsArrayDesignator::StoreIndexes() {
  auto* helper = static_cast<TfsCustomHelper*>(ElementAccess);
  const int count = std::min(IndexList->ArgumentCount(), helper->ParamCount());
  ValueBuffer indexes(count);
  for (int j = 0; j < count; ++j)
    indexes[j] = IndexList->Argument(j)->ReadValue();
  for (int j = 0; j < count; ++j)
    helper->ParamAt(j)->StoredValue = std::move(indexes[j]);
  helper->PrevItem = LinkedItem;
  helper->LeftValue = Null();
  helper->OwnerScript = OwnerScript;
}

bool TfsArrayDesignator::PrepareDirect() {
  checked_ = true;
  direct_ = false;
  oneIndex_ = false;
  if (DeferredTree || !LinkedItem || !ElementAccess || !IndexList) return false;
  if (typeid(*ElementAccess) != typeid(TfsArrayHelper) ||
      !fs_runtime::WritesStoredValue(LinkedItem))
    return false;
  const int count = IndexList->ArgumentCount();
  helperParams_ = ElementAccess->ParamCount();
  textElements_ = ElementAccess->TypeCode == fvtString || ElementAccess->TypeCode == fvtChar;
  if (count < 1 || count > 3 || count != helperParams_) return false;
  for (int j = 0; j < count; ++j) {
    auto* expression = dynamic_cast<TfsExpression*>(IndexList->Argument(j));
    if (expression == nullptr) return false;
    indexRoots_[j] = expression->TreeRoot();
  }
  direct_ = true;
  oneIndex_ = count == 1;
  return true;
}

int TfsArrayDesignator::ReadSeveralIndexes(std::int32_t (&indexes)[3]) {
  const int count = helperParams_;
  if (count == 1) {
    LazyValue value;
    if (!ReadIntOperand(indexRoots_[0], indexes[0], value)) indexes[0] = ToInteger(value.Get());
    return 1;
  }
  // All index expressions first, then the conversions, as the helper's parameters would see it.
  Variant values[3];
  for (int j = 0; j < count; ++j)
    values[j] = ReadNode(indexRoots_[j]);
  for (int j = 0; j < count; ++j)
    indexes[j] = ToInteger(values[j]);
  return count;
}

inline int TfsArrayDesignator::ReadIndexes(std::int32_t (&indexes)[3]) {
  if (helperParams_ == 1 && QuickInteger(indexRoots_[0], indexes[0])) return 1;
  return ReadSeveralIndexes(indexes);
}

namespace {
// The flat position of the indexes; a one-dimensional array is computed inline.
inline std::size_t ElementOffset(const VariantArray& body, const std::int32_t* indexes,
                                 std::size_t dimensions) {
  if (dimensions == 1) {
    const std::int64_t relative = std::int64_t{indexes[0]} - body.Bounds[0].LowBound;
    if (relative >= 0 && relative < body.Bounds[0].ElementCount)
      return static_cast<std::size_t>(relative);
  }
  return body.Offset(std::span<const std::int32_t>(indexes, dimensions));
}
} // namespace

Variant TfsArrayDesignator::ReadValue() {
  // One dimension, an index that is a quick integer and within the bounds: the element straight
  // away. Everything else takes the general path (QuickInteger read nothing when it failed).
  std::int32_t index;
  if (oneIndex_ && QuickInteger(indexRoots_[0], index)) {
    if (const Variant* item = ElementAt(index)) return fs_runtime::CopyOf(*item);
    const std::int32_t indexes[3] = {index, 0, 0};
    return ReadElement(indexes);
  }
  return ReadGeneralElement();
}

Variant TfsArrayDesignator::ReadGeneralElement() {
  if (!checked_ || DeferredTree) PrepareDirect();
  if (direct_) {
    std::int32_t indexes[3];
    ReadIndexes(indexes);
    if (helperParams_ == 1)
      if (const Variant* item = ElementAt(indexes[0])) return fs_runtime::CopyOf(*item);
    return ReadElement(indexes);
  }
  if (DeferredTree || !LinkedItem || !ElementAccess || !IndexList)
    return TfsDesignator::ReadValue();
  StoreIndexes();
  return ElementAccess->ReadValue();
}

Variant TfsArrayDesignator::ReadElement(const std::int32_t (&indexes)[3]) {
  const VariantArray& body = LinkedItem->StoredValue.ArrayData();
  const std::size_t dimensions = body.Bounds.size();
  if (dimensions < 1 || dimensions > static_cast<std::size_t>(helperParams_)) return Null();
  return fs_runtime::CopyOf(body.Items[ElementOffset(body, indexes, dimensions)]);
}

void TfsArrayDesignator::WriteValue(const Variant& value) {
  // One dimension, a quick integer index within the bounds and a value of the element type:
  // stored straight away.
  std::int32_t index;
  if (oneIndex_ && QuickInteger(indexRoots_[0], index)) {
    if (Variant* slot = StoreSlotAt(index, value)) {
      fs_runtime::StoreValue(*slot, fs_runtime::CopyOf(value));
      return;
    }
    const std::int32_t indexes[3] = {index, 0, 0};
    WriteElement(indexes, value);
    return;
  }
  WriteGeneralElement(value);
}

void TfsArrayDesignator::WriteGeneralElement(const Variant& value) {
  if (!checked_ || DeferredTree) PrepareDirect();
  if (direct_) {
    std::int32_t indexes[3];
    ReadIndexes(indexes);
    if (helperParams_ == 1)
      if (Variant* slot = StoreSlotAt(indexes[0], value)) {
        fs_runtime::StoreValue(*slot, fs_runtime::CopyOf(value));
        return;
      }
    WriteElement(indexes, value);
    return;
  }
  if (DeferredTree || !LinkedItem || !ElementAccess || !IndexList)
    return TfsDesignator::WriteValue(value);
  StoreIndexes();
  ElementAccess->WriteValue(value);
}

void TfsArrayDesignator::WriteElement(const std::int32_t (&indexes)[3], const Variant& value) {
  if (LinkedItem->WriteLocked) return;
  Variant& array = LinkedItem->StoredValue;
  const VariantArray& shared = array.ArrayData();
  const std::size_t dimensions = shared.Bounds.size();
  if (dimensions < 1 || dimensions > static_cast<std::size_t>(helperParams_)) return;
  // An element of a String array takes a text, as a String variable does.
  Variant text;
  if (textElements_) text = fs_runtime::TextValueOf(value);
  const Variant& source = textElements_ ? text : value;
  // A value of the element type itself (the common case) needs no conversion.
  const bool asIs = shared.ElementType == varVariant || source.Type() == shared.ElementType;
  Variant stored = asIs ? fs_runtime::CopyOf(source) : VarAsType(source, shared.ElementType);
  VariantArray& body = array.MutableArrayData();
  fs_runtime::StoreValue(body.Items[ElementOffset(body, indexes, dimensions)], std::move(stored));
}
