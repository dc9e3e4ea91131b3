#pragma once
// How the document's object items look inside Qt's text layout: pictures from their stored
// bytes at their shown size, breaks as lines across the text width, controls as framed boxes
// named after their class. Installed once per QTextDocument.
class QTextDocument;
class QImage;
class QByteArray;
class QSize;

void InstallObjectPainter(QTextDocument* document);

// The picture that stored bytes decode to (a null image when they do not decode).
QImage DecodedPicture(const QByteArray& bytes);
// The picture's own size as its header tells it; empty when the bytes are no picture or one too
// large to decode (which shows as an empty frame).
QSize PictureNaturalSize(const QByteArray& bytes);
// The picture decoded at the size it is shown. One such copy per picture and size stays cached
// (the most recently drawn first), so a large photograph is decoded once, not on every paint.
QImage DisplayPicture(const QByteArray& bytes, const QSize& shown);
