-- Mivo platform database: every table the desktop client and the ordering app share.
--
-- Load into an empty database that is already selected (USE), as an account that may
-- create tables and users, with the session variable @connector_password set to the
-- password of the connector's account:
--   SET @connector_password = '...';  SOURCE db/schema.sql;
--
-- Conventions the client's statements rely on:
--   * ids are texts made by the client (upper-case GUIDs) and always sent quoted;
--   * instants (orders.created_at, promocode.expiration) are Unix seconds;
--   * money is DECIMAL(10,2), flags are TINYINT 0/1;
--   * restaurant.closed is a DATE, time_window holds TIME values.
-- There are no foreign keys on purpose: the client writes fee rows before their
-- restaurant exists, keeps coupons with an empty restaurant id and soft-deletes
-- products, so rows regularly point at ids that do not (yet) exist.
-- The monitor's joins use unqualified `status` and `created_at`, and the fee list an
-- unqualified `restaurant_id`: no column of those names may be added to `restaurant`,
-- `user` or `neighborhoods`.

SET NAMES utf8mb4;

CREATE TABLE cities (
  id      VARCHAR(255) NOT NULL,
  name    VARCHAR(100) NOT NULL DEFAULT '',
  cep     INT          NULL,
  -- a city added from the "served cities" register is served at once
  enabled TINYINT      NOT NULL DEFAULT 1,
  PRIMARY KEY (id),
  KEY cities_name (name),
  KEY cities_enabled (enabled, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE neighborhoods (
  id      VARCHAR(100) NOT NULL,
  name    VARCHAR(45)  NOT NULL DEFAULT '',
  city_id VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY neighborhoods_city (city_id, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE restaurant (
  id                   VARCHAR(100)  NOT NULL,
  name                 VARCHAR(45)   NOT NULL DEFAULT '',
  address              VARCHAR(255)  NOT NULL DEFAULT '',
  image                VARCHAR(255)  NULL,
  cep                  INT           NULL,
  city_id              VARCHAR(255)  NOT NULL DEFAULT '',
  delivery_fee         DECIMAL(10,2) NULL,
  min_order            DECIMAL(10,2) NULL,
  description          TEXT          NULL,
  enabled              TINYINT       NOT NULL DEFAULT 1,
  owner_id             VARCHAR(255)  NULL,
  phone                VARCHAR(45)   NULL,
  online_payment       TINYINT       NOT NULL DEFAULT 0,
  delivery_credit_card TINYINT       NOT NULL DEFAULT 0,
  soon                 TINYINT       NOT NULL DEFAULT 0,
  is_new               TINYINT       NOT NULL DEFAULT 0,
  -- the day the restaurant is closed for; NULL = open
  closed               DATE          NULL,
  delivery_time        VARCHAR(5)    NULL,
  -- the register's insert leaves it unset; only a change writes it
  closed_by_mivo       TINYINT       NULL,
  notify_sms           VARCHAR(40)   NULL,
  PRIMARY KEY (id),
  KEY restaurant_city (city_id, name),
  KEY restaurant_name (name),
  KEY restaurant_owner (owner_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE restaurant_neighborhoods (
  id                 VARCHAR(100)  NOT NULL,
  restaurant_id      VARCHAR(100)  NOT NULL DEFAULT '',
  neighborhood_id    VARCHAR(100)  NOT NULL DEFAULT '',
  delivery_fee       DECIMAL(10,2) NOT NULL DEFAULT 0,
  delivery_fee2_from DECIMAL(10,2) NOT NULL DEFAULT 0,
  delivery_fee2      DECIMAL(10,2) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY restaurant_neighborhoods_restaurant (restaurant_id),
  KEY restaurant_neighborhoods_neighborhood (neighborhood_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE time_window (
  id            VARCHAR(255) NOT NULL,
  restaurant_id VARCHAR(255) NOT NULL DEFAULT '',
  mon_open  TIME NULL, mon_close TIME NULL,
  tue_open  TIME NULL, tue_close TIME NULL,
  wed_open  TIME NULL, wed_close TIME NULL,
  thu_open  TIME NULL, thu_close TIME NULL,
  fri_open  TIME NULL, fri_close TIME NULL,
  sat_open  TIME NULL, sat_close TIME NULL,
  sun_open  TIME NULL, sun_close TIME NULL,
  PRIMARY KEY (id),
  KEY time_window_restaurant (restaurant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE categories (
  id            VARCHAR(100) NOT NULL,
  name          VARCHAR(45)  NOT NULL DEFAULT '',
  restaurant_id VARCHAR(100) NOT NULL DEFAULT '',
  order_index   INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY categories_restaurant (restaurant_id, order_index)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE products (
  id             VARCHAR(255)  NOT NULL,
  restaurant_id  VARCHAR(255)  NOT NULL DEFAULT '',
  name           VARCHAR(40)   NOT NULL DEFAULT '',
  description    VARCHAR(150)  NULL,
  price          DECIMAL(10,2) NULL,
  price_start    DECIMAL(10,2) NULL,
  img            VARCHAR(255)  NULL,
  category_id    VARCHAR(255)  NULL,
  enabled        TINYINT       NOT NULL DEFAULT 1,
  code           VARCHAR(255)  NULL,
  promocao       TINYINT       NOT NULL DEFAULT 0,
  -- discount percentage
  promocao_price DECIMAL(10,2) NULL,
  -- NULL while the product is in use; the register writes the local clock's time
  deleted_at     DATETIME      NULL,
  PRIMARY KEY (id),
  KEY products_restaurant (restaurant_id, deleted_at),
  KEY products_category (category_id),
  KEY products_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE variation (
  id          VARCHAR(255) NOT NULL,
  product_id  VARCHAR(255) NOT NULL DEFAULT '',
  name        VARCHAR(30)  NOT NULL DEFAULT '',
  -- digits only on the form; a number so that "order by order_index" sorts 2 before 10
  order_index INT          NOT NULL DEFAULT 0,
  min         INT          NOT NULL DEFAULT 0,
  max         INT          NOT NULL DEFAULT 0,
  greater     TINYINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY variation_product (product_id, order_index)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE variation_item (
  id           VARCHAR(255)  NOT NULL,
  variation_id VARCHAR(255)  NOT NULL DEFAULT '',
  name         VARCHAR(50)   NOT NULL DEFAULT '',
  description  VARCHAR(150)  NULL,
  price        DECIMAL(10,2) NOT NULL DEFAULT 0,
  free         TINYINT       NOT NULL DEFAULT 0,
  enabled      TINYINT       NOT NULL DEFAULT 1,
  PRIMARY KEY (id),
  KEY variation_item_variation (variation_id, name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- accounts of the restaurants' dashboard
CREATE TABLE owner (
  id            VARCHAR(255) NOT NULL,
  name          VARCHAR(45)  NOT NULL DEFAULT '',
  email         VARCHAR(100) NULL,
  phone         VARCHAR(45)  NULL,
  password      VARCHAR(255) NULL,
  active        TINYINT      NOT NULL DEFAULT 1,
  type          TINYINT      NOT NULL DEFAULT 0,
  restaurant_id VARCHAR(255) NOT NULL DEFAULT '',
  device_token  TEXT         NULL,
  PRIMARY KEY (id),
  KEY owner_name (name),
  KEY owner_restaurant (restaurant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- city partners; the login looks them up by name
CREATE TABLE partners (
  id       VARCHAR(255) NOT NULL,
  name     VARCHAR(45)  NOT NULL DEFAULT '',
  email    VARCHAR(100) NULL,
  phone    VARCHAR(255) NULL,
  password VARCHAR(255) NULL,
  city_id  VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY partners_name (name),
  KEY partners_city (city_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- customers of the ordering app
CREATE TABLE user (
  id      VARCHAR(255) NOT NULL,
  name    VARCHAR(255) NOT NULL DEFAULT '',
  phone   VARCHAR(45)  NULL,
  enabled TINYINT      NOT NULL DEFAULT 1,
  PRIMARY KEY (id),
  KEY user_name (name, phone, enabled),
  KEY user_phone (phone)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE orders (
  id              VARCHAR(255)  NOT NULL,
  restaurant_id   VARCHAR(255)  NOT NULL DEFAULT '',
  user_id         VARCHAR(255)  NOT NULL DEFAULT '',
  status          VARCHAR(50)   NOT NULL DEFAULT 'WAITING_ACCEPT',
  total           DECIMAL(10,2) NOT NULL DEFAULT 0,
  payment_type    VARCHAR(20)   NOT NULL DEFAULT '',
  created_at      BIGINT        NOT NULL,
  restaurant_seq  INT           NULL,
  -- coupon discount; never NULL so that sum(total)+sum(promocode_price) stays a number
  promocode_price DECIMAL(10,2) NOT NULL DEFAULT 0,
  luck_number     VARCHAR(20)   NULL,
  -- the delivery neighbourhood's name, as the customer chose it
  neighborhood    VARCHAR(100)  NULL,
  PRIMARY KEY (id),
  KEY orders_open (status, created_at),
  KEY orders_restaurant (restaurant_id, status, created_at),
  KEY orders_user (user_id, created_at),
  KEY orders_luck (luck_number)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- the printed receipt of an order for 32- and 48-column printers
CREATE TABLE order_receipt (
  id        VARCHAR(255) NOT NULL,
  order_id  VARCHAR(255) NOT NULL DEFAULT '',
  columns32 TEXT         NULL,
  columns48 TEXT         NULL,
  PRIMARY KEY (id),
  KEY order_receipt_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE promocode (
  id            VARCHAR(255)  NOT NULL,
  description   VARCHAR(255)  NOT NULL DEFAULT '',
  code          VARCHAR(40)   NOT NULL DEFAULT '',
  `limit`       INT           NOT NULL DEFAULT 0,
  price         DECIMAL(10,2) NOT NULL DEFAULT 0,
  expiration    BIGINT        NULL,
  once          TINYINT       NOT NULL DEFAULT 1,
  -- empty: valid in every restaurant
  restaurant_id VARCHAR(255)  NOT NULL DEFAULT '',
  enabled       TINYINT       NOT NULL DEFAULT 1,
  PRIMARY KEY (id),
  KEY promocode_description (description),
  KEY promocode_code (code),
  KEY promocode_restaurant (restaurant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The connector's account: reads and writes rows of this database, nothing else.
-- Password login over the local socket (it runs as whatever OS user starts it).
DELIMITER //
BEGIN NOT ATOMIC
  IF @connector_password IS NULL OR @connector_password = '' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'set @connector_password before loading schema.sql';
  END IF;
  EXECUTE IMMEDIATE CONCAT('CREATE OR REPLACE USER ''mivo_connector''@''localhost'' IDENTIFIED BY ',
                           QUOTE(@connector_password));
  EXECUTE IMMEDIATE CONCAT('GRANT SELECT, INSERT, UPDATE, DELETE ON `',
                           REPLACE(DATABASE(), '`', '``'), '`.* TO ''mivo_connector''@''localhost''');
END //
DELIMITER ;
