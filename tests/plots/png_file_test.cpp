// PNG files written: a full disk said as every failed write.
#include "core/errors.h"
#include "plots/png_file.h"
#include "tests/support/expect_throw.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <unistd.h>

using namespace sorrelby;

TEST(PngFile, AFullDiskIsSaidAsEveryFailedWrite)
{
    // Linux gives /dev/full for this: it opens for writing, but each write fails for want of
    // space. Systems without it skip the test.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_THROW_MSG(writePng(image, full, "/dev/full"), SorrelbyError,
        "cannot write \"/dev/full\": No space left on device");

    // The same call into memory must succeed and leave a whole image, which is read back to prove
    // it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    writePng(image, buffer, "memory");
    EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n"));
    EXPECT_FALSE(QImage::fromData(bytes, "PNG").isNull());
}
