package model

import (
	"example/app/core"
	"example/app/core/svc"
	"gorm.io/gorm"
	"time"
)

// Orderitems OrderItems表的Model
type Orderitems struct {
	CreatedAt time.Time `gorm:"column:created_at;NOT NULL;default:CURRENT_TIMESTAMP" json:"createdAt"` // 创建时间
	Note string `gorm:"column:note;default:'\"a\"\\;b\\c'" json:"note"` // first line
	// second line
	// third line
}

// 配置信息
type OrderitemsConfig struct {
	Db    string
	Table string
}

// 获取配置
func GetOrderitemsConfig() OrderitemsConfig {
	return OrderitemsConfig{
		Db:    core.UserDb,
		Table: "OrderItems",
	}
}

// 创建新的Model实例
func NewOrderitemsModel() *gorm.DB {
	return svc.NewDb(GetOrderitemsConfig().Db).Table(GetOrderitemsConfig().Table)
}
