// mysql/client_plugin.h includes this header, which Debian's libmariadb-dev
// does not ship. Only the type name is needed to declare the plugin API;
// tabulon registers no compression plugin.
#ifndef TABULON_SCHEMA_COMPAT_MA_COMPRESS_H_
#define TABULON_SCHEMA_COMPAT_MA_COMPRESS_H_

typedef struct st_ma_compression_ctx ma_compress_ctx;

#endif  // TABULON_SCHEMA_COMPAT_MA_COMPRESS_H_
