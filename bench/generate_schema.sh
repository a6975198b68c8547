#!/usr/bin/env bash
# Writes the SQL for a benchmark schema to standard output.
#
#   generate_schema.sh TABLES SCHEMA
#
# The script drops and re-creates SCHEMA with TABLES tables of 12 columns
# each. The tables mix the column types a real application has (integers of
# every width, decimal, float, char/varchar/text, blob, json, enum, set,
# date/time/datetime/timestamp/year, bit), primary keys (single and
# composite), unique and secondary keys, literal and expression defaults, and
# Chinese comments on the table and every column. Names mix snake case and
# camel case. Output is deterministic: the same arguments give the same bytes.
#
# Load it with one client process, for example
#   bench/generate_schema.sh 1000 bench_1000 | mariadb -uroot --socket=...
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $1 =~ ^[0-9]+$ ]] || ! [[ $2 =~ ^[A-Za-z0-9_]+$ ]]; then
  echo "usage: $0 TABLES SCHEMA   (SCHEMA: letters, digits and _)" >&2
  exit 2
fi

# awk keeps a 10,000-table schema to a fraction of a second; LC_ALL=C makes
# it copy the UTF-8 comments byte for byte.
LC_ALL=C awk -v n="$1" -v schema="$2" '
function pick(list, i,    parts, k) {
  k = split(list, parts, "|")
  return parts[(i % k) + 1]
}
BEGIN {
  print "SET NAMES utf8mb4;"
  print "SET foreign_key_checks = 0;"
  print "SET unique_checks = 0;"
  print "SET sql_notes = 0;"
  printf "DROP DATABASE IF EXISTS `%s`;\n", schema
  printf "CREATE DATABASE `%s` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;\n", schema
  printf "USE `%s`;\n", schema

  prefixes = "user_orders|OrderItems|t_audit_log|product_sku|PaymentRecord|inventory_moves|CustomerAddress|coupon_grant"
  subjects = "用户|订单|商品|库存|支付|地址|优惠券|日志"

  for (i = 1; i <= n; i++) {
    v = i % 4
    name = sprintf("%s_%05d", pick(prefixes, i), i)
    subject = pick(subjects, i)
    printf "CREATE TABLE `%s` (\n", name

    # 1-2: the key columns. Every fourth table has a composite primary key.
    if (v == 0) {
      print "  `tenant_id` int unsigned NOT NULL COMMENT '\''租户编号'\'',"
      print "  `seq_no` bigint NOT NULL COMMENT '\''序号，租户内递增'\'',"
    } else {
      print "  `id` bigint unsigned NOT NULL AUTO_INCREMENT COMMENT '\''主键ID'\'',"
      printf "  `%s` %s NOT NULL DEFAULT 0 COMMENT '\''%s编号'\'',\n", \
        pick("user_id|shop_id|orderId", i), pick("int|mediumint unsigned|bigint", i), subject
    }
    # 3-4: text.
    printf "  `%s` varchar(%d) NOT NULL DEFAULT '\'''\'' COMMENT '\''%s名称'\'',\n", \
      pick("name|title|displayName", i), 32 + (i % 5) * 32, subject
    printf "  `%s` %s NULL COMMENT '\''描述信息，可为空'\'',\n", \
      pick("description|remark|notes", i), pick("text|mediumtext|varchar(1024)", i)
    # 5-6: numbers with literal defaults.
    printf "  `%s` decimal(%d,%d) NOT NULL DEFAULT %s COMMENT '\''金额（元）'\'',\n", \
      pick("price|amount|balance", i), 10 + (i % 3) * 2, 2 + (i % 2) * 2, pick("0.00|1.50|0", i)
    printf "  `%s` %s NOT NULL DEFAULT %d COMMENT '\''状态标志：0 否 1 是'\'',\n", \
      pick("is_deleted|flag|priority|level", i), pick("tinyint(1)|smallint|tinyint unsigned|int", i), i % 2
    # 7-8: json and enum/set.
    print "  `attrs` json NULL COMMENT '\''扩展属性（JSON）'\'',"
    if (v == 1) {
      print "  `tags` set('\''new'\'','\''hot'\'','\''sale'\'') NOT NULL DEFAULT '\''new'\'' COMMENT '\''标签'\'',"
    } else {
      print "  `status` enum('\''active'\'','\''disabled'\'','\''deleted'\'') NOT NULL DEFAULT '\''active'\'' COMMENT '\''状态'\'',"
    }
    # 9: binary data.
    printf "  `%s` %s NULL COMMENT '\''原始数据'\'',\n", \
      pick("payload|checksum|avatar", i), pick("blob|varbinary(32)|longblob", i)
    # 10-11: year and time of day, or a date and a bit field.
    if (v == 2) {
      print "  `birthday` date NULL DEFAULT NULL COMMENT '\''生日'\'',"
      print "  `perm_bits` bit(8) NOT NULL DEFAULT b'\''00000101'\'' COMMENT '\''权限位'\'',"
    } else {
      print "  `since_year` year NULL DEFAULT NULL COMMENT '\''起始年份'\'',"
      print "  `open_time` time NOT NULL DEFAULT '\''08:30:00'\'' COMMENT '\''营业时间'\'',"
    }
    # 12: time stamps with expression defaults.
    if (v == 3) {
      print "  `created_at` datetime(3) NOT NULL DEFAULT current_timestamp(3) COMMENT '\''创建时间'\'',"
    } else {
      print "  `updated_at` timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp() COMMENT '\''更新时间'\'',"
    }

    if (v == 0) {
      print "  PRIMARY KEY (`tenant_id`, `seq_no`),"
      print "  KEY `idx_status` (`status`),"
    } else {
      print "  PRIMARY KEY (`id`),"
      printf "  UNIQUE KEY `uk_name` (`%s`, `%s`),\n", \
        pick("name|title|displayName", i), pick("user_id|shop_id|orderId", i)
    }
    printf "  KEY `idx_amount` (`%s`)\n", pick("price|amount|balance", i)
    printf ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='\''%s表 %05d'\'';\n", subject, i
  }
}'
