/*
 * Converts between the core's byte strings and QString: texts by way of UTF-8, paths by Qt's file
 * name encoding.
 */
#include "gui/qt_text.h"

#include <QFile>
#include <QStringDecoder>

namespace ardunel {

QString TextFromBytes(std::string_view bytes) {
    QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(view);
    if (!decoder.hasError())
        return text;
    // Latin-1 gives every byte one character: a lone E9 becomes é, which TextToBytes would write
    // as two bytes, C3 A9.
    return QString::fromLatin1(view);
}

std::string TextToBytes(const QString& text) {
    return text.toStdString();
}

QString PathFromBytes(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathToBytes(const QString& path) {
    QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace ardunel
