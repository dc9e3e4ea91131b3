#pragma once
// How the document's object items look inside Qt's text layout: pictures from their stored
// bytes at their shown size, breaks as lines across the text width, controls as framed boxes
// named after their class. Installed once per QTextDocument.
class QTextDocument;
class QImage;
class QByteArray;

void InstallObjectPainter(QTextDocument* document);

// The picture that stored bytes decode to (a null image when they do not decode); decoded
// pictures are kept while the bytes are in use.
QImage DecodedPicture(const QByteArray& bytes);
