#pragma once
// The price-script runner with the grid-price functions: XLS opens the grid-price dialog for a
// width and a height and tells whether the user accepted a price; XLSResultWidth,
// XLSResultHeigth, XLSResultStock and XLSResultPrice then return the accepted values as texts.
// The workbook is named in the script text by an "{xlsfile://...}" directive and lies in the
// "RASTERFILES\" folder below the request's data folder.
#include "plugin/UExpressionBase.h"

class TFXLS;

class TExpressionBaseXLS : public TExpressionBase {
  RP_DECLARE_CLASS(TExpressionBaseXLS)
public:
  explicit TExpressionBaseXLS(TComponent* owner);

  // Opens the grid-price dialog with the width text b and the height text h; True when the user
  // accepted. showSheet has no effect: the dialog is always shown.
  bool ExecuteXLS(const AnsiString& b, const AnsiString& h, bool showSheet);
  // AddTrailingBackslash(list["ConnectPath"]) + "RASTERFILES\".
  static AnsiString RasterFilesFolder(TStrings* list);
  // The workbook name of the first "{xlsfile://" directive (up to the next "}" or the end of the
  // text); empty without one.
  static AnsiString XlsFileDirective(const AnsiString& text);

  // The grid-price dialog of the XLS call in progress (nullptr between calls).
  TFXLS* Dialog() const { return dialog_; }
  // The values of the last accepted XLS call of this object; a refused call leaves them.
  AnsiString ResultWidth;
  AnsiString ResultHeight;
  AnsiString ResultStock;
  AnsiString ResultPrice;

  // The declaration texts handed to the engine exactly as they are (the trailing blank of the
  // first included; "Heigth" is the name scripts and templates use).
  static constexpr const char* XLSDeclaration =
      "function XLS(b,h: String; const ShowSheet: boolean = false) : Boolean ";
  static constexpr const char* XLSResultWidthDeclaration = "function XLSResultWidth : string";
  static constexpr const char* XLSResultHeigthDeclaration = "function XLSResultHeigth : string";
  static constexpr const char* XLSResultStockDeclaration = "function XLSResultStock : string";
  static constexpr const char* XLSResultPriceDeclaration = "function XLSResultPrice : string";

protected:
  void RegisterExtraFunctions() override;
  Variant CallXLS(Variant& args);

private:
  TFXLS* dialog_ = nullptr;
  AnsiString connectPath_;
  bool server_ = false;
};
