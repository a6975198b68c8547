-- A small shop schema for the demo: Chinese comments, defaults, keys and
-- most column types.
CREATE TABLE user_info (
  id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT COMMENT '用户ID',
  nick_name VARCHAR(64) NULL COMMENT '昵称',
  email VARCHAR(255) NOT NULL COMMENT '邮箱',
  age TINYINT NOT NULL DEFAULT 0 COMMENT '年龄',
  balance DECIMAL(12,2) NOT NULL DEFAULT 0.00 COMMENT '余额',
  avatar BLOB NULL,
  birthday DATE NULL COMMENT '生日',
  status ENUM('active','banned') NOT NULL DEFAULT 'active' COMMENT '状态',
  created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP COMMENT '创建时间',
  PRIMARY KEY (id),
  UNIQUE KEY uk_email (email)
) COMMENT '用户信息';

CREATE TABLE OrderItems (
  order_id BIGINT NOT NULL,
  line_no INT NOT NULL,
  sku CHAR(12) NOT NULL COMMENT '商品编码',
  quantity MEDIUMINT NOT NULL DEFAULT 1,
  unit_price DOUBLE NOT NULL,
  weight FLOAT NULL,
  flags BIT(8) NOT NULL DEFAULT b'0',
  note TEXT NULL COMMENT '备注',
  PRIMARY KEY (order_id, line_no),
  KEY idx_sku (sku)
);

CREATE TABLE shop_calendar (
  day_id SMALLINT NOT NULL PRIMARY KEY,
  opens TIME NOT NULL DEFAULT '09:00:00' COMMENT '开门时间',
  closes TIME NOT NULL DEFAULT '21:00:00' COMMENT '关门时间',
  since YEAR NOT NULL DEFAULT 2020,
  updated_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
  tags SET('holiday','sale') NULL,
  raw_data VARBINARY(16) NULL,
  settings JSON NULL COMMENT '设置'
);
