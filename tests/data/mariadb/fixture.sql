-- The MariaDB fixture: every kind of object the model reads, in two databases with a foreign key
-- between them; names that need quoting (a backtick, a space, a reserved word, non-ASCII letters);
-- comments with quotes.
CREATE DATABASE shop CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE `ventes ü` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

CREATE TABLE `ventes ü`.filiale (
  id INT PRIMARY KEY,
  name VARCHAR(60) NOT NULL COMMENT 'the branch''s "name"'
) ENGINE=InnoDB COMMENT='Branches of the ''south'' region';

CREATE TABLE shop.customer (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  email VARCHAR(200) NOT NULL COLLATE utf8mb4_bin COMMENT 'unique, compared byte by byte',
  `full name` VARCHAR(120) DEFAULT 'anonymous',
  filiale INT NULL,
  created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id),
  UNIQUE KEY customer_email (email(100)),
  KEY customer_filiale (filiale),
  CONSTRAINT customer_filiale_fk FOREIGN KEY (filiale) REFERENCES `ventes ü`.filiale (id) ON DELETE SET NULL
) ENGINE=InnoDB ROW_FORMAT=DYNAMIC COMMENT='People who order: "customers"';

CREATE TABLE shop.`order` (
  id BIGINT NOT NULL,
  customer INT UNSIGNED NOT NULL,
  placed DATE NOT NULL,
  quantity INT NOT NULL CHECK (quantity > 0),
  price DECIMAL(10,2) NOT NULL,
  total DECIMAL(12,2) AS (quantity * price) STORED COMMENT 'derived',
  note TEXT,
  PRIMARY KEY (id, placed),
  CONSTRAINT order_customer_fk FOREIGN KEY (customer) REFERENCES shop.customer (id) ON UPDATE CASCADE,
  CONSTRAINT order_price_positive CHECK (price >= 0),
  FULLTEXT KEY order_note (note)
) ENGINE=InnoDB;

CREATE TABLE shop.`tab``le ü` (
  `sélection` INT PRIMARY KEY,
  parent INT,
  CONSTRAINT `self ref` FOREIGN KEY (parent) REFERENCES shop.`tab``le ü` (`sélection`)
) COMMENT='a name with a backtick';

CREATE TABLE shop.measurement (
  id INT NOT NULL,
  taken DATE NOT NULL,
  PRIMARY KEY (id, taken)
) PARTITION BY RANGE (YEAR(taken)) (
  PARTITION p2024 VALUES LESS THAN (2025) COMMENT 'last year',
  PARTITION p2025 VALUES LESS THAN (2026),
  PARTITION pmax VALUES LESS THAN MAXVALUE
);

CREATE TABLE shop.secret (id INT PRIMARY KEY, payload TEXT, visible INT);

CREATE VIEW shop.customer_names AS SELECT id, `full name` FROM shop.customer;
CREATE SQL SECURITY INVOKER VIEW shop.big_orders AS SELECT id, total FROM shop.`order` WHERE total > 100
  WITH CASCADED CHECK OPTION;

CREATE TRIGGER shop.order_before_insert BEFORE INSERT ON shop.`order` FOR EACH ROW SET NEW.note = COALESCE(NEW.note, '');
CREATE TRIGGER shop.order_after_update AFTER UPDATE ON shop.`order` FOR EACH ROW SET @changed = NEW.id;

CREATE FUNCTION shop.order_total(q INT, p DECIMAL(10,2)) RETURNS DECIMAL(12,2) DETERMINISTIC
  COMMENT 'quantity times "price"' RETURN q * p;
CREATE PROCEDURE shop.archive_orders(IN before_date DATE, OUT moved INT) SQL SECURITY INVOKER MODIFIES SQL DATA
  SET moved = 0;

CREATE EVENT shop.nightly ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 02:00:00' ON COMPLETION PRESERVE DISABLE
  COMMENT 'clean up' DO DELETE FROM shop.secret WHERE id < 0;
CREATE EVENT shop.once ON SCHEDULE AT '2031-06-01 00:00:00' DISABLE DO SET @x = 1;

-- The reader may read everything but one table, and of another only one column.
CREATE USER reader@localhost IDENTIFIED BY 'right-secret';
GRANT SELECT, SHOW VIEW, EVENT, TRIGGER, EXECUTE ON `ventes ü`.* TO reader@localhost;
GRANT SELECT, SHOW VIEW, TRIGGER ON shop.customer TO reader@localhost;
GRANT SELECT, SHOW VIEW, TRIGGER ON shop.`order` TO reader@localhost;
GRANT SELECT ON shop.measurement TO reader@localhost;
GRANT SELECT (visible) ON shop.secret TO reader@localhost;
