#pragma once
// The picture commands of the letter editor's context menu: turn, resize, or split the picture
// at the caret of the current editor through the picture dialogs, each as one change of the
// document. Each command is the Execute method of a small object, so it serves directly as a
// menu item's click handler; one object of each lives as long as the program.
#include "platform/rtl/Objects.h"

class TPictureRotate : public TObject {
public:
  void Execute(TObject* sender);
};

class TPictureSingleResize : public TObject {
public:
  void Execute(TObject* sender);
};

class TPictureSchredder : public TObject {
public:
  void Execute(TObject* sender);
};

TPictureRotate& PictureRotate();
TPictureSingleResize& PictureSingleResize();
TPictureSchredder& PictureSchredder();

// The name of the extra item property that holds the spacing around a picture.
extern const char* const PictureSpacingProperty;
