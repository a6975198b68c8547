#include "output/model_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "output/path_error.hpp"

namespace tabulon {
namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

// Owns an open descriptor; closes it when dropped unless closed explicitly.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }

  // Closes now and returns 0 or the errno of a failed close. On Linux the
  // descriptor is gone even when close fails, so it is never retried.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Collects the text in memory; renderModelFile returns it.
class StringSink {
 public:
  void append(std::string_view s) { text_.append(s); }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

// Buffers the text and writes it to an open descriptor in large pieces, so a
// typical model file costs one write call. After the first failure it
// writes nothing more and keeps that error.
class FileSink {
 public:
  // A typical file is a few KiB; the buffer grows only for large tables. A
  // reservation of the full threshold would cost an mmap per file.
  FileSink(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(8 * 1024); }

  void append(std::string_view s) {
    if (error_) return;
    buffer_.append(s);
    if (buffer_.size() >= kFlushThreshold) flush();
  }

  // Writes out what is buffered; the first error, if any, stays in error().
  void flush() {
    std::size_t done = 0;
    while (!error_ && done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // A write of nothing to a regular file means it cannot grow.
        error_ = pathError("write", path_, n < 0 ? errno : EIO);
      }
    }
    buffer_.clear();
  }

  const std::optional<Error>& error() const { return error_; }

 private:
  int fd_;
  const std::string& path_;
  std::string buffer_;
  std::optional<Error> error_;
};

// Tag values sit between double quotes inside a raw string literal; escaping
// a quote and a backslash makes reflect.StructTag.Get return the text as is.
// Values without either are copied unchanged.
template <typename Sink>
void appendTagValue(Sink& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '"' && value[i] != '\\') continue;
    out.append(value.substr(start, i - start));
    out.append("\\");
    start = i;
  }
  out.append(value.substr(start));
}

// Every line of the comment must stay a comment line: a line break (with the
// carriage return before it, if any) continues the comment on the next line.
template <typename Sink>
void appendComment(Sink& out, std::string_view comment) {
  std::size_t start = 0;
  for (std::size_t nl = comment.find('\n'); nl != std::string_view::npos;
       nl = comment.find('\n', start)) {
    const std::size_t end = (nl > start && comment[nl - 1] == '\r') ? nl - 1 : nl;
    out.append(comment.substr(start, end - start));
    out.append("\n\t// ");
    start = nl + 1;
  }
  out.append(comment.substr(start));
}

template <typename Sink>
void render(Sink& out, const ModelTemplateData& d) {
  const std::string_view name = d.StructName;
  out.append("package ");
  out.append(d.PackageName);
  out.append("\n\nimport (\n");
  for (const std::string& path : d.Imports) {
    out.append("\t\"");
    out.append(path);
    out.append("\"\n");
  }
  out.append(")\n\n// ");
  out.append(name);
  out.append(" ");
  out.append(d.TableName);
  out.append("表的Model\ntype ");
  out.append(name);
  out.append(" struct {\n");
  for (const ColumnField& f : d.Columns) {
    out.append("\t");
    out.append(f.FieldName);
    out.append(" ");
    out.append(f.GoType);
    out.append(" `gorm:\"");
    appendTagValue(out, f.GormTag);
    out.append("\" json:\"");
    appendTagValue(out, f.JsonTag);
    out.append("\"` ");
    if (!f.Comment.empty()) {
      out.append("// ");
      appendComment(out, f.Comment);
    }
    out.append("\n");
  }
  out.append("}\n\n// 配置信息\ntype ");
  out.append(name);
  out.append("Config struct {\n\tDb    string\n\tTable string\n}\n\n// 获取配置\nfunc Get");
  out.append(name);
  out.append("Config() ");
  out.append(name);
  out.append("Config {\n\treturn ");
  out.append(name);
  out.append("Config{\n\t\tDb:    core.");
  out.append(d.Const);
  out.append(",\n\t\tTable: \"");
  out.append(d.TableName);
  out.append("\",\n\t}\n}\n\n// 创建新的Model实例\nfunc New");
  out.append(name);
  out.append("Model() *gorm.DB {\n\treturn svc.NewDb(Get");
  out.append(name);
  out.append("Config().Db).Table(Get");
  out.append(name);
  out.append("Config().Table)\n}\n");
}

}  // namespace

std::string renderModelFile(const ModelTemplateData& data) {
  StringSink sink;
  render(sink, data);
  return sink.take();
}

Result<void> writeModelFile(const std::string& path, const ModelTemplateData& data) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(pathError("open", path, errno));

  FileDescriptor file(fd);

  FileSink sink(file.get(), path);
  render(sink, data);
  sink.flush();

  // An interrupted close has lost nothing; any other failure may have lost
  // written data (a full disk on a network file system), so it fails the file.
  const int close_errno = file.close();
  if (sink.error()) return std::unexpected(*sink.error());
  if (close_errno != 0 && close_errno != EINTR) {
    return std::unexpected(pathError("close", path, close_errno));
  }
  return {};
}

}  // namespace tabulon
