// Writing a PNG made in memory first, so that a failed write names the file and the reason.
#include "plots/png_file.h"

#include "core/errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>

namespace sorrelby {

void writePng(const QImage& image, QIODevice& device, const std::string& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw SorrelbyError("cannot write " + quote(path) + ": the picture cannot be made into a PNG");
    // A short write is tried on, so that the next one says why (no space left, too large); a file's
    // buffer is flushed here, so that its error is this write's.
    auto fail = [&] {
        throw SorrelbyError("cannot write " + quote(path) + ": " + device.errorString().toStdString());
    };
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = device.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            fail();
        done += n;
    }
    if (auto* file = qobject_cast<QFileDevice*>(&device); file && !file->flush())
        fail();
}

} // namespace sorrelby
